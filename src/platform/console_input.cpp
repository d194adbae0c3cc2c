/*
 * Words are cut from one current line, and another is fetched only when that one is used up. A
 * replay takes precedence over a line source, and a line source over the C stream. The keyboard
 * source builds its line key by key, letting the machine run while it waits and echoing as it
 * goes.
 */
#include "platform/console_input.h"

#include "platform/console.h"
#include "platform/machine.h"

namespace zev {
namespace {

constexpr uint8_t kBackspace = 8;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEsc = 27;

bool isSpace(int c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

}  // namespace

void ConsoleInput::useLines(std::deque<std::string> lines) {
    // Nothing here turns replay off again, and the unread rest of the current line is dropped.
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
    // The length is tested first, so a full word never fetches, or waits for, another line. With
    // maxLen 3, "abcde" gives "abc", then "de".
    while (word.size() < maxLen && (c = peekByte()) >= 0 && !isSpace(c)) {
        word += static_cast<char>(c);
        ++pos_;
    }
    return true;
}

int ConsoleInput::peekByte() {
    if (pos_ >= current_.size() && !takeLine()) return -1;
    // Without the cast a CP866 byte above 127 could come out negative and pass for the end.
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
        // Ends the word with its line, and gives even an empty line one byte for peekByte to
        // return.
        current_ += '\n';
        return true;
    }
    echo_.flush();  // the prompt must be out before the user is waited for
    if (source_) {
        if (!source_->readLine(current_)) return false;
        current_ += '\n';
        return true;
    }
    if (!in_) return false;
    int c;
    while ((c = std::getc(in_)) != EOF) {
        current_ += static_cast<char>(c);
        if (c == '\n') break;
    }
    // A last line without a line end still counts; only reading nothing means the end.
    return !current_.empty();
}

bool KeyboardLineSource::readLine(std::string& line) {
    line.clear();
    for (;;) {
        uint16_t word;
        while (!machine_.biosPeekKey(word)) machine_.wait(WaitKind::NextTick);
        // Tested on the peeked word: reading the key first would take the Esc out of the buffer.
        if ((word & 0xFF) == kEsc) return false;
        machine_.biosReadKey();
        if (!edit(word, line)) return true;
    }
}

bool KeyboardLineSource::edit(uint16_t word, std::string& line) {
    TextConsole& console = machine_.console;
    const uint8_t c = static_cast<uint8_t>(word);
    if (c == kEnter) {
        console.write("\r\n");
        return false;
    }
    if (c == kBackspace) {
        if (!line.empty()) {
            line.pop_back();
            // '\b' only moves the cursor, so a space wipes the character and a second '\b' steps
            // back onto the blank.
            console.write("\b \b");
        }
    } else if (c >= ' ' && line.size() < kMaxLength) {
        // Extended keys (byte 0) and other control characters are not part of a line.
        line += static_cast<char>(c);
        console.put(c);
    }
    return true;
}

}  // namespace zev
