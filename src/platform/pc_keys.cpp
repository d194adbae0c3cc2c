#include "platform/pc_keys.h"

#include <array>
#include <string_view>

#include "platform/cp866.h"
#include "platform/keyboard.h"

namespace zev {
namespace {

constexpr uint8_t kCtrlFlag = 0x04;
constexpr uint8_t kAltFlag = 0x08;
constexpr uint8_t kScrollFlag = 0x10;
constexpr uint8_t kNumFlag = 0x20;
constexpr uint8_t kCapsFlag = 0x40;

constexpr uint8_t kEnterScan = 0x1C;
constexpr uint8_t kTabScan = 0x0F;
constexpr uint8_t kF1Scan = 0x3B;
constexpr uint8_t kF10Scan = 0x44;
constexpr uint8_t kF11Scan = 0x57;
constexpr uint8_t kKeypadFirst = 0x47;  // keypad 7 / Home
constexpr uint8_t kKeypadLast = 0x53;   // keypad . / Delete
constexpr uint8_t kKeypadMinus = 0x4A;
constexpr uint8_t kKeypadPlus = 0x4E;

constexpr uint16_t word(uint8_t scan, uint8_t ascii) {
    return static_cast<uint16_t>(scan << 8 | ascii);
}

// The US layout: the keys of the four character rows from their first scan codes on, each
// with the characters it gives unshifted and shifted.
struct LayoutRow {
    uint8_t firstScan;
    std::string_view plain, shifted;
};
constexpr LayoutRow kUsLayout[] = {
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
};

// The Russian layout on the same keys: each letter with the US character of its key.
constexpr std::u32string_view kCyrillicSmall = U"йцукенгшщзхъфывапролджэячсмитьбю";
constexpr std::u32string_view kCyrillicCapital = U"ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮ";
constexpr std::string_view kCyrillicLatin = "qwertyuiop[]asdfghjkl;'zxcvbnm,.";

// Each ASCII character's scan code, 0 for none: the first key in the layout's order that
// gives it, as the replay and the hosts look characters up for every key they type.
constexpr std::array<uint8_t, 128> kAsciiScans = [] {
    std::array<uint8_t, 128> scans{};
    for (const LayoutRow& row : kUsLayout) {
        for (const std::string_view side : {row.plain, row.shifted}) {
            for (size_t i = 0; i < side.size(); ++i) {
                uint8_t& scan = scans[static_cast<unsigned char>(side[i])];
                if (scan == 0) scan = static_cast<uint8_t>(row.firstScan + i);
            }
        }
    }
    scans[' '] = 0x39;
    scans['\t'] = 0x0F;
    return scans;
}();

// The US character on the key of each Cyrillic letter U+0410 to U+044F.
constexpr char32_t kFirstCyrillic = U'А';
constexpr std::array<char, 64> kCyrillicKeys = [] {
    std::array<char, 64> keys{};
    for (size_t i = 0; i < kCyrillicLatin.size(); ++i) {
        keys[kCyrillicSmall[i] - kFirstCyrillic] = kCyrillicLatin[i];
        keys[kCyrillicCapital[i] - kFirstCyrillic] = kCyrillicLatin[i];
    }
    return keys;
}();

uint8_t asciiScan(char c) {
    const auto i = static_cast<unsigned char>(c);
    return i < kAsciiScans.size() ? kAsciiScans[i] : 0;
}

bool isLetter(char c) {
    return c >= 'a' && c <= 'z';
}

// The letter a..z on the key, 0 for none.
char letterOf(PcKey key) {
    if (key & kGreyKey) return 0;
    for (const LayoutRow& row : kUsLayout) {
        const int i = scanOf(key) - row.firstScan;
        if (i >= 0 && i < static_cast<int>(row.plain.size()) && isLetter(row.plain[i]))
            return row.plain[i];
    }
    return 0;
}

}  // namespace

PcKey letterKey(char letter) {
    return isLetter(letter) ? asciiScan(letter) : 0;
}

PcKey functionKey(int number) {
    if (number >= 1 && number <= 10) return static_cast<PcKey>(kF1Scan + number - 1);
    if (number == 11 || number == 12) return static_cast<PcKey>(kF11Scan + number - 11);
    return 0;
}

uint8_t scanOfCharacter(char32_t character) {
    if (character < 0x80) return asciiScan(static_cast<char>(character));
    if (character == U'ё' || character == U'Ё') return asciiScan('`');
    const char32_t i = character - kFirstCyrillic;
    return i < kCyrillicKeys.size() ? asciiScan(kCyrillicKeys[i]) : 0;
}

namespace {

bool isDigitKey(PcKey key) {
    return key >= 0x02 && key <= 0x0B;
}

bool isKeypadDigit(PcKey key) {
    return key >= kKeypadFirst && key <= kKeypadLast && key != kKeypadMinus && key != kKeypadPlus;
}

// Keys that give the same word whatever the modifiers (but Shift+Tab).
uint16_t fixedWord(PcKey key) {
    switch (key) {
        case kEnterScan:
        case kGreyKey | kEnterScan:
            return word(kEnterScan, 13);
        case 0x01:
            return word(0x01, 27);
        case 0x0E:
            return word(0x0E, 8);
        case kTabScan:
            return word(kTabScan, 9);
        case kF11Scan:
            return word(0x85, 0);
        case kF11Scan + 1:  // F12
            return word(0x86, 0);
        default:
            break;
    }
    // The grey cursor block: Home, Up, PgUp, Left, Right, End, Down, PgDn, Insert, Delete.
    if ((key & kGreyKey) && isKeypadDigit(scanOf(key))) return word(scanOf(key), 0);
    return 0;
}

}  // namespace

uint16_t keyWordOfPress(PcKey key, const KeyModifiers& modifiers) {
    const uint8_t scan = scanOf(key);
    // Without Num Lock the keypad is the cursor block (its 5 gives the centre's scan code).
    if (isKeypadDigit(key) && !modifiers.numLock) return word(scan, 0);
    if (key >= kF1Scan && key <= kF10Scan) return word(scan, 0);
    const bool shift = modifiers.leftShift || modifiers.rightShift;
    if (key == kTabScan && shift) return word(kTabScan, 0);
    if (const uint16_t fixed = fixedWord(key)) return fixed;
    const char letter = letterOf(key);
    if (modifiers.alt && (letter != 0 || isDigitKey(key))) return word(scan, 0);
    if (modifiers.ctrl && letter != 0) return word(scan, static_cast<uint8_t>(letter - 'a' + 1));
    return 0;
}

uint16_t keyWordOfText(char32_t character, uint8_t scan) {
    uint8_t byte;
    if (!unicodeToCp866(character, byte) || byte == 0) return 0;
    return word(scan, byte);
}

uint8_t shiftFlagsOf(const KeyModifiers& m) {
    uint8_t flags = 0;
    if (m.rightShift) flags |= kShiftRight;
    if (m.leftShift) flags |= kShiftLeft;
    if (m.ctrl) flags |= kCtrlFlag;
    if (m.alt) flags |= kAltFlag;
    if (m.scrollLock) flags |= kScrollFlag;
    if (m.numLock) flags |= kNumFlag;
    if (m.capsLock) flags |= kCapsFlag;
    return flags;
}

bool isCtrlBreak(PcKey key, const KeyModifiers& modifiers) {
    return key == kBreakKey && modifiers.ctrl;
}

bool isAltEnter(PcKey key, const KeyModifiers& modifiers) {
    return scanOf(key) == kEnterScan && modifiers.alt;
}

void Typematic::press(int key, uint16_t word, uint64_t nowUs) {
    key_ = key;
    word_ = word;
    nextAt_ = nowUs + kDelayMicros;
}

void Typematic::release(int key) {
    if (key == key_) key_ = 0;
}

int Typematic::due(uint64_t nowUs) {
    if (key_ == 0 || word_ == 0 || nowUs < nextAt_) return 0;
    const uint64_t n = (nowUs - nextAt_) / kPeriodMicros + 1;
    nextAt_ += n * kPeriodMicros;
    return static_cast<int>(n);
}

}  // namespace zev
