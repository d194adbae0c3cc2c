/*
 * Checks one unpacked script block and gathers its findings, the blocks it names and its
 * variables. ScriptScanner works on its own copy of the block: the label pass fills labels_ and
 * blanks the labels out, and the statement pass then reads the altered text and resolves jumps
 * through labels_. Flow checks run on the statements found, and a last pass looks for expressions
 * nested too deep. The passes append to one result, which is sorted by offset at the end.
 */
#include "authoring/script_checks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "authoring/expression_nesting.h"
#include "authoring/flow_checks.h"
#include "authoring/statement_checks.h"
#include "core/player.h"
#include "platform/char_classes.h"
#include "platform/cp866.h"
#include "script/label_scan.h"
#include "script/tokenizer.h"
#include "values/expression.h"

namespace zev::authoring {
namespace {

// The player's label table holds this many labels.
constexpr size_t kMaxLabels = kLabelSlots;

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

class ScriptScanner {
  public:
    // Reads the first two bytes unchecked, so the block must have passed scriptTextOffset. size_
    // comes from the block and so does not count the 0 appended to text_.
    explicit ScriptScanner(std::span<const uint8_t> block)
        : text_(block.begin(), block.end()),
          size_(static_cast<uint32_t>(block.size())),
          start_(block[0] | (block[1] << 8)) {
        text_.push_back(0);
    }

    ScriptScan run() {
        // Labels go first: statements may jump forward, and a label left in the text would be read
        // as part of a statement.
        scanLabels();
        scanStatements();
        const std::string tooDeep = "expression nested more than " +
                                    std::to_string(kMaxExpressionNesting) +
                                    " levels deep; the player stops there with a syntax error";
        for (const uint32_t at : overDeepExpressions(text_.data(), size_, start_))
            error(at, tooDeep);
        // Stable, so findings at the same byte keep the order in which the passes added them.
        std::stable_sort(
            out_.findings.begin(), out_.findings.end(),
            [](const ScriptFinding& a, const ScriptFinding& b) { return a.offset < b.offset; });
        // Empties out_, so a scanner serves for one run.
        return std::move(out_);
    }

  private:
    struct Label {
        std::string name;
        size_t offset;
        uint32_t position;  // behind the label and its ':'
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
        forEachLabel(
            text_.data(), size_, start_, [&](uint32_t pos) { return tokenAt(pos); },
            [&](const CachedToken& t, uint32_t position) {
                defineLabel(textOf(t), t.textStart, position);
            });
    }

    void defineLabel(const std::string& name, size_t offset, uint32_t position) {
        if (name.size() > kLabelNameKept)
            error(offset, "label " + quoted(name) + " is longer than 9 characters");
        // Definitions are compared by exact case but uses by folded case, so Loop and LOOP may
        // both be defined, and a jump to either gets the one that comes first.
        for (const Label& label : labels_) {
            if (sameLabelName(label.name, name, LabelCase::Exact))
                return error(offset, "label " + quoted(name) + " is defined twice");
        }
        // Tested with ==, and the label is stored all the same, so the 101st label reports this
        // once and later ones stay silent. Repeated names return above and do not count.
        if (labels_.size() == kMaxLabels)
            error(offset, "more than 100 labels; the player's label table holds 100");
        labels_.push_back({name, offset, position});
    }

    const Label* findLabel(const std::string& name) const {
        for (const Label& label : labels_) {
            // The pointer stays valid because labels_ no longer grows once scanLabels is done.
            if (sameLabelName(label.name, name, LabelCase::Folded)) return &label;
        }
        return nullptr;
    }

    // A Name or Number where a label is taken. A use longer than nine characters that the
    // player matches by its first nine only jumps to a label of another name.
    const Label* useLabel(const CachedToken& t, bool required) {
        const std::string name = textOf(t);
        const Label* label = findLabel(name);
        if (!label) {
            if (required) error(t.textStart, "undefined label " + quoted(name));
            return nullptr;
        }
        // With label longlabel1 defined, a jump to longlabel2 matches by its first nine characters
        // and is reported here. A jump to longlabel1 is not, since defineLabel has already
        // reported that name.
        if (name.size() > kLabelNameKept && !equalIgnoringAsciiCase(label->name, name))
            error(t.textStart, "label " + quoted(name) + " is longer than 9 characters");
        return label;
    }

    void scanStatements() {
        const ProgramText program{text_.data(), size_, start_};
        // The callback reports label errors itself and returns the position behind the label, or
        // -1 for none; int64_t holds any uint32_t position beside the -1.
        StatementScan scan =
            checkStatements(program, [&](const CachedToken& t, bool required) -> int64_t {
                const Label* label = useLabel(t, required);
                return label ? static_cast<int64_t>(label->position) : -1;
            });
        std::vector<ScriptFinding> flow = checkFlow(scan.statements);
        out_.findings.insert(out_.findings.end(), scan.findings.begin(), scan.findings.end());
        out_.findings.insert(out_.findings.end(), flow.begin(), flow.end());
        out_.names = std::move(scan.names);
        out_.variables = std::move(scan.variables);
    }

    std::vector<uint8_t> text_;  // the block and the 0 behind it; labels blanked by the scan
    uint32_t size_;
    uint32_t start_;
    std::vector<Label> labels_;
    ScriptScan out_;
};

}  // namespace

long scriptTextOffset(std::span<const uint8_t> block) {
    if (block.size() < 2) return -1;
    // An offset equal to the size is accepted: the bytes 02 00 alone are a block with an empty
    // text.
    const long offset = block[0] | (block[1] << 8);
    return offset > static_cast<long>(block.size()) ? -1 : offset;
}

ScriptScan scanScript(std::span<const uint8_t> block) {
    return ScriptScanner(block).run();
}

}  // namespace zev::authoring
