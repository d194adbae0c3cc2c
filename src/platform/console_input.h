// Console input for the input statement: a stream of lines, read a word at a time as
// scanf("%79s") reads it. Lines come from the process's standard input, from a replay's
// line events, which are echoed to the console as a user's typing would be, or from a line
// source such as the machine's own keyboard.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>

namespace zev {

class Machine;
class TextConsole;

// Gives whole lines of console input (CP866, without the line end), already echoed.
class LineSource {
  public:
    virtual ~LineSource() = default;
    // False when the input has ended.
    virtual bool readLine(std::string& line) = 0;
};

// A line typed on the machine's keyboard as DOS takes it: each character is echoed on the
// console, Backspace takes the last one back, Enter ends the line. An Esc ends the input and
// stays in the keyboard buffer, so the player sees it next.
class KeyboardLineSource final : public LineSource {
  public:
    static constexpr size_t kMaxLength = 126;  // what the DOS line buffer holds

    explicit KeyboardLineSource(Machine& machine) : machine_(machine) {}
    bool readLine(std::string& line) override;

  private:
    // One key word of the line; false when the line or the input has ended.
    bool edit(uint16_t word, std::string& line);

    Machine& machine_;
};

class ConsoleInput {
  public:
    explicit ConsoleInput(TextConsole& echo) : echo_(echo) {}

    void useStdin(std::FILE* in) { in_ = in; }
    // Replay lines (CP866); standard input is no longer read.
    void useLines(std::deque<std::string> lines);
    // Lines from the source (null: back to standard input); it must outlive its use here.
    void useLineSource(LineSource* source) { source_ = source; }

    // Skips white space and takes at most maxLen bytes of the word that follows; the rest of
    // a longer word stays for the next read. False when the input has ended before a word.
    bool readWord(std::string& word, size_t maxLen);

  private:
    int peekByte();   // -1 at the end
    bool takeLine();  // the next line into current_; false when there is none

    TextConsole& echo_;
    std::FILE* in_ = nullptr;
    LineSource* source_ = nullptr;
    bool replay_ = false;
    std::deque<std::string> lines_;
    std::string current_;
    size_t pos_ = 0;
};

}  // namespace zev
