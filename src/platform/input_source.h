// Input from elsewhere than a user at the host: a replay, the end of a run that nobody
// attends. The machine asks its source after everything that may take input or move the
// clock, so that events reach the devices as they fall due and as the ones before them are
// taken.
#pragma once

#include <cstdint>

namespace zev {

class Machine;

class InputSource {
  public:
    virtual ~InputSource() = default;
    // Moves into the machine's devices what is due by the clock's time and may be
    // delivered now.
    virtual void feed(Machine& machine) = 0;
    // A pass of a waiting loop found no input to take.
    virtual void idle(Machine& machine) { feed(machine); }
    // Nothing is left to deliver at PIT time nowPit: all was taken and no wait holds the
    // clock.
    virtual bool ranDry(uint64_t nowPit) const = 0;
};

}  // namespace zev
