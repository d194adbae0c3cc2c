/*
 * Queues key words oldest first and recomputes the cached quiet flag after each change to the
 * buffer or the break flag.
 */
#include "platform/keyboard.h"

namespace zev {

void BiosKeyboard::push(uint16_t word) {
    if (buffer_.size() < kBufferWords) buffer_.push_back(word);
    settle();
}

void BiosKeyboard::ctrlBreak() {
    breakFlag_ = true;
    push(0);
}

uint16_t BiosKeyboard::pop() {
    if (buffer_.empty()) return 0;
    uint16_t word = buffer_.front();
    buffer_.pop_front();
    ++taken_;
    settle();
    return word;
}

}  // namespace zev
