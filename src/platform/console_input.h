// Console input for the input statement: a stream of lines, read a word at a time as
// scanf("%79s") reads it. Lines come from the process's standard input, or from a replay's
// line events, which are echoed to the console as a user's typing would be.
#pragma once

#include <cstdio>
#include <deque>
#include <string>

namespace zev {

class TextConsole;

class ConsoleInput {
  public:
    explicit ConsoleInput(TextConsole& echo) : echo_(echo) {}

    void useStdin(std::FILE* in) { in_ = in; }
    // Replay lines (CP866); standard input is no longer read.
    void useLines(std::deque<std::string> lines);

    // Skips white space and takes at most maxLen bytes of the word that follows; the rest of
    // a longer word stays for the next read. False when the input has ended before a word.
    bool readWord(std::string& word, size_t maxLen);

  private:
    int peekByte();   // -1 at the end
    bool takeLine();  // the next line into current_; false when there is none

    TextConsole& echo_;
    std::FILE* in_ = nullptr;
    bool replay_ = false;
    std::deque<std::string> lines_;
    std::string current_;
    size_t pos_ = 0;
};

}  // namespace zev
