#include "authoring/script_checks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "authoring/expression_nesting.h"
#include "core/char_classes.h"
#include "core/player.h"
#include "platform/cp866.h"
#include "script/tokenizer.h"
#include "values/expression.h"

namespace zev::authoring {
namespace {

// The player's label table: its entries and the characters of a name it keeps.
constexpr size_t kMaxLabels = kLabelSlots;
constexpr size_t kMaxLabelName = kLabelNameSize - 1;

std::string quoted(std::string_view cp866) {
    return "'" + cp866ToUtf8(cp866) + "'";
}

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (foldAscii(a[i]) != foldAscii(b[i])) return false;
    }
    return true;
}

// The player keeps nine characters of a label and compares Latin letters without case.
bool playerFindsLabel(std::string_view defined, std::string_view used) {
    return equalIgnoringAsciiCase(defined.substr(0, kMaxLabelName), used.substr(0, kMaxLabelName));
}

// What the expression evaluator takes as a binary operator behind an operand.
bool isBinaryOperator(const CachedToken& t, const uint8_t* text) {
    if (t.token.tokenKind == TokenKind::Keyword)
        return t.token.tokenCode == kAnd || t.token.tokenCode == kOr || t.token.tokenCode == kXor;
    return t.token.tokenKind == TokenKind::Delimiter && t.token.tokenCode == 0 &&
           std::strchr("=<>+-*/^", text[t.textStart]) != nullptr;
}

std::string byteShown(uint8_t byte) {
    const char32_t cp = cp866ToUnicode(byte);
    if (cp < 0x20 || cp == 0x7F) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "0x%02X", byte);
        return "byte " + std::string(buf);
    }
    return "character " + quoted(std::string(1, static_cast<char>(byte)));
}

// The statements that take a label, and those that take a block's name.
struct LabelStatement {
    uint8_t code;
    const char* word;
};
constexpr LabelStatement kLabelStatements[] = {
    {kGoto, "goto"}, {kGosub, "gosub"}, {kReset, "reset"}};
struct NamingStatement {
    uint8_t code;
    char type;
};
constexpr NamingStatement kNamingStatements[] = {{kChain, 'C'}, {kShow, 'A'}, {kMap, 'B'}};

class ScriptScanner {
  public:
    explicit ScriptScanner(std::span<const uint8_t> block)
        : text_(block.begin(), block.end()),
          size_(static_cast<uint32_t>(block.size())),
          start_(block[0] | (block[1] << 8)) {
        text_.push_back(0);
    }

    ScriptScan run() {
        scanLabels();
        scanStatements();
        for (const uint32_t at : overDeepExpressions(text_.data(), size_, start_))
            error(at, "expression nested more than " + std::to_string(kMaxExpressionNesting) +
                          " levels deep; the player stops there with a syntax error");
        std::stable_sort(
            out_.findings.begin(), out_.findings.end(),
            [](const ScriptFinding& a, const ScriptFinding& b) { return a.offset < b.offset; });
        return std::move(out_);
    }

  private:
    struct Label {
        std::string name;
        size_t offset;
    };

    CachedToken tokenAt(uint32_t pos) const { return scanToken(text_.data(), size_, pos); }
    std::string textOf(const CachedToken& t) const {
        return std::string(reinterpret_cast<const char*>(&text_[t.textStart]), t.end - t.textStart);
    }
    void error(size_t offset, std::string text) {
        out_.findings.push_back({offset, true, std::move(text)});
    }

    // The player's label scan, which also blanks each label out of the text.
    void scanLabels() {
        uint32_t pos = start_;
        for (;;) {
            const CachedToken t = tokenAt(pos);
            pos = t.end;
            const TokenKind kind = t.token.tokenKind;
            if (kind == TokenKind::Number || (kind == TokenKind::Name && text_[t.end] == ':')) {
                if (kind == TokenKind::Name) ++pos;
                defineLabel(textOf(t), t.textStart);
                std::memset(&text_[t.start], ' ', pos - t.start);
            }
            if (t.token.tokenCode == kEndOfProgram) return;
            if (t.token.tokenCode != kEndOfLine) pos = positionAfterLine(text_.data(), size_, pos);
        }
    }

    void defineLabel(const std::string& name, size_t offset) {
        if (name.size() > kMaxLabelName)
            error(offset, "label " + quoted(name) + " is longer than 9 characters");
        for (const Label& label : labels_) {
            if (label.name == name)
                return error(offset, "label " + quoted(name) + " is defined twice");
        }
        if (labels_.size() == kMaxLabels)
            error(offset, "more than 100 labels; the player's label table holds 100");
        labels_.push_back({name, offset});
    }

    const Label* findLabel(const std::string& name) const {
        for (const Label& label : labels_) {
            if (playerFindsLabel(label.name, name)) return &label;
        }
        return nullptr;
    }

    // A Name or Number where a label is taken. A use longer than nine characters that the
    // player matches by its first nine only jumps to a label of another name.
    void useLabel(const CachedToken& t, bool required) {
        const std::string name = textOf(t);
        const Label* label = findLabel(name);
        if (!label) {
            if (required) error(t.textStart, "undefined label " + quoted(name));
            return;
        }
        if (name.size() > kMaxLabelName && !equalIgnoringAsciiCase(label->name, name))
            error(t.textStart, "label " + quoted(name) + " is longer than 9 characters");
    }

    // goto, gosub and reset take the next token as a label, whatever it is.
    void takeLabel(const CachedToken& keyword, const char* statement) {
        const CachedToken t = tokenAt(keyword.end);
        const TokenKind kind = t.token.tokenKind;
        if (kind == TokenKind::Name || kind == TokenKind::Number) return useLabel(t, true);
        error(keyword.start, std::string(statement) + " without a label");
    }

    // then and else jump when a label follows: always for a Number, for a Name when a
    // label of that name exists (otherwise the Name begins a statement).
    void mayTakeLabel(const CachedToken& keyword) {
        const CachedToken t = tokenAt(keyword.end);
        if (t.token.tokenKind == TokenKind::Number) useLabel(t, true);
        if (t.token.tokenKind == TokenKind::Name) useLabel(t, false);
    }

    // chain, show and map: a name that is one literal, not the start of a longer expression.
    void takeBlockName(const CachedToken& keyword, char type) {
        const CachedToken t = tokenAt(keyword.end);
        if (t.token.tokenKind != TokenKind::String) return;
        if (isBinaryOperator(tokenAt(t.end), text_.data())) return;
        out_.names.push_back({type, t.token.currentLiteral, t.start});
    }

    void openParenthesis(const CachedToken& t) { opens_.push_back(t.textStart); }
    void closeParenthesis(const CachedToken& t) {
        if (opens_.empty()) return error(t.textStart, "unbalanced parentheses: ')' without '('");
        opens_.pop_back();
    }
    void endStatement() {
        if (!opens_.empty()) error(opens_.front(), "unbalanced parentheses: '(' without ')'");
        opens_.clear();
    }

    // Every token as the statement loop reads it; returns where the next token starts.
    uint32_t checkToken(const CachedToken& t) {
        switch (t.token.tokenKind) {
            case TokenKind::None:
                error(t.end, byteShown(text_[t.end]) + " begins no token");
                return t.end + 1;
            case TokenKind::Delimiter:
                if (t.token.tokenCode != 0) {
                    endStatement();
                } else if (text_[t.textStart] == '(') {
                    openParenthesis(t);
                } else if (text_[t.textStart] == ')') {
                    closeParenthesis(t);
                }
                return t.end;
            case TokenKind::Keyword:
                return checkKeyword(t);
            default:
                return t.end;
        }
    }

    uint32_t checkKeyword(const CachedToken& t) {
        const uint8_t code = t.token.tokenCode;
        if (code == kData) {
            endStatement();
            return positionAfterLine(text_.data(), size_, t.end);
        }
        if (code == kThen || code == kElse) mayTakeLabel(t);
        for (const LabelStatement& s : kLabelStatements) {
            if (s.code == code) takeLabel(t, s.word);
        }
        for (const NamingStatement& s : kNamingStatements) {
            if (s.code == code) takeBlockName(t, s.type);
        }
        return t.end;
    }

    void scanStatements() {
        uint32_t pos = start_;
        for (;;) {
            const CachedToken t = tokenAt(pos);
            if (t.token.tokenCode == kEndOfProgram && t.token.tokenKind == TokenKind::Delimiter)
                return endStatement();
            pos = checkToken(t);
        }
    }

    std::vector<uint8_t> text_;  // the block and the 0 behind it; labels blanked by the scan
    uint32_t size_;
    uint32_t start_;
    std::vector<Label> labels_;
    std::vector<size_t> opens_;  // the '(' of the statement not closed yet
    ScriptScan out_;
};

}  // namespace

long scriptTextOffset(std::span<const uint8_t> block) {
    if (block.size() < 2) return -1;
    const long offset = block[0] | (block[1] << 8);
    return offset > static_cast<long>(block.size()) ? -1 : offset;
}

ScriptScan scanScript(std::span<const uint8_t> block) {
    return ScriptScanner(block).run();
}

}  // namespace zev::authoring
