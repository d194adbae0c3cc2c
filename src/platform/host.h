// A host shows the machine and brings it input: headless (tests and batch runs), a desktop
// window, a web page. The machine calls it from its single wait; a host that must give
// control back (a browser) does so inside sleepMicros.
#pragma once

#include <cstdint>

namespace zev {

class Machine;

class Host {
  public:
    virtual ~Host() = default;
    // Moves input that arrived at the host into the machine's devices.
    virtual void pump(Machine& machine) = 0;
    // Sleeps up to us microseconds on the real clock; may return early when input arrives.
    virtual void sleepMicros(uint64_t us) = 0;
    // Shows the machine's current display.
    virtual void present(Machine& machine) = 0;
    // True when a user sits at this host's keyboard (no Esc is delivered for idleness).
    virtual bool interactive() const = 0;
    // The program is past its start-up and runs: a host that shows nothing before (so that
    // a run ending at start-up leaves no empty window behind) shows itself from now on.
    virtual void startShowing() {}
};

}  // namespace zev
