// The end of a run that nobody attends (a replay, a host without a keyboard): once the input
// before it has run dry, an Esc every so many clock ticks, as a user walking away would end
// the run.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/input_source.h"

namespace zev {

class IdleEnd final : public InputSource {
  public:
    // before: the input that comes first, null for none.
    IdleEnd(uint32_t ticks, std::unique_ptr<InputSource> before);

    void feed(Machine& machine) override;
    void idle(Machine& machine) override;
    bool ranDry(uint64_t) const override { return false; }  // there is always another Esc

  private:
    std::unique_ptr<InputSource> before_;
    uint64_t idlePits_;
    bool dry_ = true;  // nothing left before since dryAtPit_
    uint64_t dryAtPit_ = 0;
};

}  // namespace zev
