#include "platform/console_input.h"

#include "platform/console.h"

namespace zev {
namespace {

bool isSpace(int c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

}  // namespace

void ConsoleInput::useLines(std::deque<std::string> lines) {
    replay_ = true;
    lines_ = std::move(lines);
    current_.clear();
    pos_ = 0;
}

bool ConsoleInput::readWord(std::string& word, size_t maxLen) {
    word.clear();
    int c;
    while ((c = peekByte()) >= 0 && isSpace(c)) ++pos_;
    if (c < 0) return false;
    while (word.size() < maxLen && (c = peekByte()) >= 0 && !isSpace(c)) {
        word += static_cast<char>(c);
        ++pos_;
    }
    return true;
}

int ConsoleInput::peekByte() {
    if (pos_ >= current_.size() && !takeLine()) return -1;
    return static_cast<uint8_t>(current_[pos_]);
}

bool ConsoleInput::takeLine() {
    current_.clear();
    pos_ = 0;
    if (replay_) {
        if (lines_.empty()) return false;
        current_ = std::move(lines_.front());
        lines_.pop_front();
        // The line appears on the console as the user's typing would.
        echo_.write(current_);
        echo_.write("\r\n");
        current_ += '\n';
        return true;
    }
    if (!in_) return false;
    echo_.flush();  // the prompt must be out before the user is waited for
    int c;
    while ((c = std::getc(in_)) != EOF) {
        current_ += static_cast<char>(c);
        if (c == '\n') break;
    }
    return !current_.empty();
}

}  // namespace zev
