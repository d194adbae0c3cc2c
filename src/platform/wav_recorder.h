// The speaker recorded as a WAV file (44100 Hz, 16-bit mono PCM): a listener of the speaker
// that renders the square wave up to each change as it hears of it. The file is written
// beside its place and appears there whole when the recording finishes; an unfinished one
// leaves nothing behind. It finishes when the machine shuts down.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>

#include "platform/run_end.h"
#include "platform/speaker.h"
#include "platform/square_wave.h"

namespace zev {

class WavRecorder final : public SpeakerListener, public RunEndListener {
  public:
    // Starts the file; null when it cannot be written. Sample 0 stands at the clock's start,
    // with the speaker silent.
    static std::unique_ptr<WavRecorder> start(const std::string& path);
    ~WavRecorder() override;
    WavRecorder(const WavRecorder&) = delete;
    WavRecorder& operator=(const WavRecorder&) = delete;

    void speakerChanged(uint64_t pit, double hz) override;
    // Renders the run up to pit and puts the file in its place; false when it could not be
    // written. Changes heard after it are not recorded.
    bool finish(uint64_t pit);
    // Finishes at the machine's time, reporting a failure on stderr.
    void machineShutsDown(Machine& machine) override;

  private:
    WavRecorder(std::FILE* file, std::string path, std::string tempPath);
    bool taking() const;  // open, written well so far and not full
    void renderUntil(uint64_t pit);
    void discard();  // closes and removes the unfinished file

    std::FILE* file_;
    std::string path_, tempPath_;
    SquareWave wave_;
    std::deque<ToneChange> changes_;  // heard, not yet rendered
    uint64_t samples_ = 0;
    bool writeFailed_ = false;
};

}  // namespace zev
