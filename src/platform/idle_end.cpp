// The idle end: an Esc for each stretch of ticks in which the input before it stayed dry.
#include "platform/idle_end.h"

#include "platform/machine.h"

namespace zev {
namespace {

constexpr uint16_t kEscKey = 0x011B;

}  // namespace

IdleEnd::IdleEnd(uint32_t ticks, std::unique_ptr<InputSource> before)
    : before_(std::move(before)), idlePits_(uint64_t{ticks} * kPitPerTick) {}

void IdleEnd::feed(Machine& machine) {
    if (before_) before_->feed(machine);
    const uint64_t now = machine.clock.now();
    if (before_ && !before_->ranDry(now)) {
        dry_ = false;
        return;
    }
    if (!dry_) {
        dry_ = true;
        dryAtPit_ = now;
        return;
    }
    if (now - dryAtPit_ >= idlePits_) {
        machine.keyboard.push(kEscKey);
        dryAtPit_ = now;
    }
}

void IdleEnd::idle(Machine& machine) {
    if (before_) before_->idle(machine);
}

}  // namespace zev
