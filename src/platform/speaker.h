// The PC speaker: PIT channel 2 drives it while both gate bits of port 0x61 are set, at
// 1193182 / divisor Hz. Every change is told to its listeners with its time on the machine's
// clock: the recording of the run and the host's live sound hear the same changes.
#pragma once

#include <cstdint>
#include <vector>

namespace zev {

class Clock;

// Hears every change of what the speaker sounds, with its time on the machine's clock.
class SpeakerListener {
  public:
    virtual ~SpeakerListener() = default;
    // From pit on the speaker sounds at hz (0: silent).
    virtual void speakerChanged(uint64_t pit, double hz) = 0;
};

class Speaker {
  public:
    explicit Speaker(const Clock& clock) : clock_(clock) {}

    // Programs the divisor 1193182 / hz and opens the gate. Below 19 Hz the divisor is the
    // largest, 65535 (18.2 Hz); 0 Hz silences the speaker.
    void toneOn(uint32_t hz);
    void toneOff();  // closes the gate
    void setPort61(uint8_t value);
    uint8_t port61() const { return port61_; }
    bool sounding() const { return (port61_ & 3) == 3 && divisor_ != 0; }
    double frequency() const;  // of the tone programmed, in Hz

    // A listener hears every change from now on, until it is removed; it must outlive its
    // place here.
    void addListener(SpeakerListener& listener);
    void removeListener(SpeakerListener& listener);

  private:
    void tell();  // the listeners, after a change

    const Clock& clock_;
    std::vector<SpeakerListener*> listeners_;
    uint8_t port61_ = 0;
    uint16_t divisor_ = 0;
};

}  // namespace zev
