/*
 * Turns the bytes of a WAV file into 16-bit samples, and samples into a list of tones with
 * frequency and length in seconds. Tones are found by timing the upward zero crossings, at a fixed
 * rate of 44100 samples a second.
 */
#include "wav_tones.h"

#include <cmath>

namespace zev::test {

constexpr double kSampleRate = 44100;

std::vector<int16_t> wavSamples(const std::string& file) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(file[i]); };
    std::vector<int16_t> samples;
    // Chunks begin after the 12-byte RIFF header. Each has a 4-byte name, a 4-byte size and a body
    // padded to an even length, hence size & 1 in the step.
    for (size_t at = 12; at + 8 <= file.size();) {
        const uint32_t size = byte(at + 4) | byte(at + 5) << 8 | byte(at + 6) << 16 |
                              static_cast<uint32_t>(byte(at + 7)) << 24;
        if (file.compare(at, 4, "data") == 0) {
            for (size_t i = at + 8; i + 1 < file.size() && i + 1 < at + 8 + size; i += 2)
                samples.push_back(static_cast<int16_t>(byte(i) | byte(i + 1) << 8));
            break;
        }
        at += 8 + size + (size & 1);
    }
    return samples;
}

std::vector<Tone> tonesOf(const std::vector<int16_t>& samples) {
    std::vector<size_t> edges;
    for (size_t i = 1; i < samples.size(); ++i)
        if (samples[i - 1] <= 0 && samples[i] > 0) edges.push_back(i);
    std::vector<Tone> out;
    size_t first = 0;
    for (size_t i = 1; i <= edges.size(); ++i) {
        const double period = first + 1 < edges.size() ? edges[first + 1] - edges[first] : 0;
        // A tone ends at the last edge, at a gap over 0.1 s, or when a period differs from the
        // tone's first by more than 3%.
        const bool ends = i == edges.size() || edges[i] - edges[i - 1] > 4410 ||
                          std::abs((edges[i] - edges[i - 1]) - period) > 0.03 * period;
        if (!ends) continue;
        if (i - first >= 3) {
            const double span = static_cast<double>(edges[i - 1] - edges[first]);
            // Edges at 0, 100, 200 and 300 give 3 periods in 300 samples, 441 Hz. One period is
            // added to the length for the cycle begun by the last edge.
            out.push_back({kSampleRate * (i - 1 - first) / span, (span + period) / kSampleRate});
        }
        first = i;
    }
    return out;
}

}  // namespace zev::test
