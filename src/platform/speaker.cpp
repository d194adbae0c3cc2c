// The speaker's gate and divisor, and the changes told to its listeners.
#include "platform/speaker.h"

#include "platform/clock.h"

namespace zev {
namespace {

uint16_t divisorFor(uint32_t hz) {
    // Below 19 Hz the divisor would not fit the PIT's 16 bits: the lowest tone it can make.
    if (hz < 19) return 0xFFFF;
    uint32_t d = static_cast<uint32_t>(kPitHz / hz);
    return static_cast<uint16_t>(d ? d : 1);
}

}  // namespace

void Speaker::toneOn(uint32_t hz) {
    // A tone of 0 Hz cannot be programmed (the divisor would divide by zero): silence.
    if (hz == 0) {
        toneOff();
        return;
    }
    divisor_ = divisorFor(hz);
    port61_ |= 3;
    tell();
}

void Speaker::toneOff() {
    setPort61(port61_ & ~3);
}

void Speaker::setPort61(uint8_t value) {
    port61_ = value;
    tell();
}

void Speaker::tell() {
    const double hz = sounding() ? frequency() : 0.0;
    for (SpeakerListener* listener : listeners_) listener->speakerChanged(clock_.now(), hz);
}

void Speaker::addListener(SpeakerListener& listener) {
    listeners_.push_back(&listener);
}

void Speaker::removeListener(SpeakerListener& listener) {
    std::erase(listeners_, &listener);
}

double Speaker::frequency() const {
    return divisor_ ? static_cast<double>(kPitHz) / divisor_ : 0.0;
}

}  // namespace zev
