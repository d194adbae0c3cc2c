// Tells whether the displayed picture may have changed, from the bytes the renderer reads
// (video memory, palette, DAC, the console's cells), which is far cheaper than rendering it:
// an idle player's window is not drawn again.
#pragma once

#include <cstdint>
#include <vector>

namespace zev {

class Machine;

class DisplayWatch {
  public:
    // True when what the renderer reads differs from the last call (always on the first).
    bool changed(const Machine& machine);

  private:
    void gather(const Machine& machine, std::vector<uint8_t>& out) const;

    std::vector<uint8_t> seen_, now_;
    bool first_ = true;
};

}  // namespace zev
