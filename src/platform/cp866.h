// CP866, the code page of everything inside a task set, and its conversion to and from UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zev {

char32_t cp866ToUnicode(uint8_t byte);
// The CP866 byte of a code point; false when CP866 has none.
bool unicodeToCp866(char32_t cp, uint8_t& byte);

void appendUtf8(std::string& out, char32_t cp);
// Decodes the code point at text[pos] and moves pos past it; false on a malformed sequence.
bool decodeUtf8(std::string_view text, size_t& pos, char32_t& cp);

std::string cp866ToUtf8(std::string_view cp866);
// False (with the offending byte offset in badAt) when the text is not UTF-8 or holds a
// character CP866 lacks.
bool utf8ToCp866(std::string_view utf8, std::string& out, size_t& badAt);
// The same, with '?' for every character CP866 lacks and every malformed byte.
std::string utf8ToCp866Replacing(std::string_view utf8);

}  // namespace zev
