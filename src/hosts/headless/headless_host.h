// The headless host: shows nothing and brings no input, sleeping on the real clock when the
// machine waits. Tests, batch runs and replays play under it.
#pragma once

#include "platform/host.h"

namespace zev {

class HeadlessHost final : public Host {
  public:
    void pump(Machine&) override {}
    void sleepMicros(uint64_t us) override;
    void present(Machine&) override {}
    bool interactive() const override { return false; }
};

}  // namespace zev
