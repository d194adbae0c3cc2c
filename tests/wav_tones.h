// Reading a speaker recording back: the samples of a WAV file and the tones they sound.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zev::test {

struct Tone {
    double hz;
    double seconds;
};

// The 16-bit samples of the data chunk of a WAV file's bytes.
std::vector<int16_t> wavSamples(const std::string& file);

// Runs of rising edges with a steady period at 44100 samples a second; a pause of silence
// or a change of period of more than 3% starts a new tone.
std::vector<Tone> tonesOf(const std::vector<int16_t>& samples);

}  // namespace zev::test
