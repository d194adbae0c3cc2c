// The PC speaker: PIT channel 2 drives it while both gate bits of port 0x61 are set. Every
// change is time-stamped on the machine's clock so that the whole run can be recorded as a
// WAV file (44100 Hz, 16-bit mono, a square wave at 1193182 / divisor Hz while a tone sounds).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace zev {

class Clock;

// Hears every change of what the speaker sounds, with its time on the machine's clock; a host
// that plays the speaker live implements it.
class SpeakerListener {
  public:
    virtual ~SpeakerListener() = default;
    // From pit on the speaker sounds at hz (0: silent).
    virtual void speakerChanged(uint64_t pit, double hz) = 0;
};

class Speaker {
  public:
    explicit Speaker(const Clock& clock) : clock_(clock) {}
    ~Speaker();

    // Programs the divisor 1193182 / hz and opens the gate. Below 19 Hz the divisor is the
    // largest, 65535 (18.2 Hz); 0 Hz silences the speaker.
    void toneOn(uint32_t hz);
    void toneOff();  // closes the gate
    void setPort61(uint8_t value);
    uint8_t port61() const { return port61_; }
    bool sounding() const { return (port61_ & 3) == 3 && divisor_ != 0; }
    double frequency() const;  // of the tone programmed, in Hz

    // Starts recording to path; the file appears whole at finishRecording (false on failure).
    bool startRecording(const std::string& path);
    bool finishRecording();
    bool recording() const { return wav_ != nullptr; }

    // Null for none; the listener must outlive its place here.
    void setListener(SpeakerListener* listener) { listener_ = listener; }

  private:
    void renderUntil(uint64_t pit);
    void tell();              // the listener, after a change
    void discardRecording();  // closes and removes the unfinished file

    const Clock& clock_;
    SpeakerListener* listener_ = nullptr;
    uint8_t port61_ = 0;
    uint16_t divisor_ = 0;
    std::FILE* wav_ = nullptr;
    std::string wavPath_, tempPath_;
    uint64_t renderedSamples_ = 0;
    double phase_ = 0;  // of the square wave, in periods (0..1)
    bool wasSounding_ = false;
    bool writeFailed_ = false;
};

}  // namespace zev
