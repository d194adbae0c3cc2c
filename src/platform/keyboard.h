// The BIOS keyboard: the buffer of key words (ASCII byte low, scan code high), the shift
// flags of INT 16h function 2 and the Ctrl+Break flag (bit 7 of 0040:0071).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace zev {

inline constexpr uint8_t kShiftRight = 0x01;
inline constexpr uint8_t kShiftLeft = 0x02;

class BiosKeyboard {
  public:
    static constexpr size_t kBufferWords = 15;  // what the BIOS ring of 16 words holds

    // A key arrives; a full buffer drops it, as the BIOS does.
    void push(uint16_t word);
    // Ctrl+Break: the break flag is set and the key word 0 is stored.
    void ctrlBreak();

    bool empty() const { return buffer_.empty(); }
    size_t size() const { return buffer_.size(); }
    uint16_t front() const { return buffer_.front(); }
    uint16_t pop();                            // 0 when empty
    uint64_t taken() const { return taken_; }  // key words taken from the buffer so far

    uint8_t shiftFlags() const { return shiftFlags_; }
    void setShiftFlags(uint8_t flags) { shiftFlags_ = flags; }
    bool breakFlag() const { return breakFlag_; }
    void setBreakFlag(bool on) {
        breakFlag_ = on;
        settle();
    }
    // Neither a key waiting nor the break flag set: one load for the check before every token.
    bool quiet() const { return quiet_; }

  private:
    std::deque<uint16_t> buffer_;
    uint64_t taken_ = 0;
    uint8_t shiftFlags_ = 0;
    bool breakFlag_ = false;
    bool quiet_ = true;
    void settle() { quiet_ = buffer_.empty() && !breakFlag_; }
};

}  // namespace zev
