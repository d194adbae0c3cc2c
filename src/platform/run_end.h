// The end of a run, in two steps that each part with something to finish hears: the player
// ends (its last screen still shown; the text screen comes back after), then the machine
// shuts down (what the run wrote is finished, in the order the listeners were added).
#pragma once

namespace zev {

class Machine;

class RunEndListener {
  public:
    virtual ~RunEndListener() = default;
    // The player ends; its last screen is still on the display.
    virtual void playerEnds(const Machine&) {}
    // The machine shuts down after the run; a failure is reported on stderr and leaves the
    // exit status alone.
    virtual void machineShutsDown(Machine& machine) = 0;
};

}  // namespace zev
