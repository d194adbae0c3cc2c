/*
 * Warns about a script's control flow from its statement list alone. Flow treats the list as a
 * graph: successors gives the statements that may follow one, and reach walks the graph from a
 * start. checkSubroutines uses that walk to look for a return and checkReach to find what the walk
 * from the first statement misses, while checkLoops pairs for and next with a stack. The
 * statements must be in text order and outlive the Flow, which keeps a reference to them.
 */
#include "authoring/flow_checks.h"

#include <algorithm>
#include <map>

#include "platform/cp866.h"
#include "script/tokenizer.h"

namespace zev::authoring {
namespace {

// Stands for no statement. No list is this long, so the bounds check in reach drops it like an
// index behind the last statement.
constexpr size_t kNone = SIZE_MAX;

std::string quoted(const std::string& cp866) {
    return "'" + cp866ToUtf8(cp866) + "'";
}

class Flow {
  public:
    explicit Flow(const std::vector<Statement>& s) : s_(s) {}

    // Where control may go from statement i; a gosub goes on behind itself (its subroutine
    // returns there), and with calls also into its subroutine.
    std::vector<size_t> successors(size_t i, bool calls) const {
        const Statement& s = s_[i];
        switch (s.code) {
            case kGoto:  // to an undefined label: an error already, so taken as going on
                return {s.target >= 0 ? at(s.target) : i + 1};
            case kGosub:
                if (calls) return {i + 1, at(s.target)};
                return {i + 1};
            case kReturn:
            case kEnd:
                return {};
            case kElse:
            case kData:
                // An else met in the flow marks the end of the then part, so control leaves the
                // line instead of running into the else part.
                return {nextLine(i)};
            case kIf: {
                // A target stands in place of a then part; without one, control enters the part's
                // first statement. The false case is added below.
                std::vector<size_t> out{s.target >= 0 ? at(s.target) : part(i, kThenPart)};
                if (!s.hasElse)
                    out.push_back(nextLine(i));
                else
                    out.push_back(s.elseTarget >= 0 ? at(s.elseTarget) : part(i, kElsePart));
                return out;
            }
            default:
                return {i + 1};
        }
    }

    // Every statement reachable from `from`; stops early when `until` says so.
    template <typename Stop>
    std::vector<bool> reach(size_t from, bool calls, Stop until) const {
        std::vector<bool> seen(s_.size(), false);
        // May hold an index twice or one behind the end; both are dropped when popped, which also
        // ends the walk round a loop.
        std::vector<size_t> work{from};
        while (!work.empty()) {
            const size_t i = work.back();
            work.pop_back();
            if (i >= s_.size() || seen[i]) continue;
            seen[i] = true;
            // Stopping here leaves seen incomplete, so a caller that stops early can rely only on
            // what until recorded.
            if (until(s_[i])) break;
            for (size_t n : successors(i, calls)) work.push_back(n);
        }
        return seen;
    }

    // The first statement at or behind a text position (a label's).
    size_t at(int64_t position) const {
        if (position < 0) return kNone;
        // With statements at offsets 0, 10 and 25, position 12 gives index 2, and position 30
        // gives 3, the list's size, which reach ignores.
        const auto it = std::lower_bound(
            s_.begin(), s_.end(), position,
            [](const Statement& s, int64_t p) { return static_cast<int64_t>(s.offset) < p; });
        return static_cast<size_t>(it - s_.begin());
    }

  private:
    size_t nextLine(size_t i) const {
        size_t j = i + 1;
        while (j < s_.size() && s_[j].line == s_[i].line) ++j;
        return j;
    }
    // The first statement of the then or else part of if i; its line's end when it has none.
    size_t part(size_t i, uint8_t which) const {
        for (size_t j = i + 1; j < s_.size() && s_[j].line == s_[i].line; ++j) {
            // The owner test keeps a nested if's parts from being taken for those of if i.
            if (s_[j].owner == static_cast<int32_t>(i) && s_[j].part == which &&
                s_[j].code != kElse)
                return j;
        }
        return nextLine(i);
    }

    const std::vector<Statement>& s_;
};

void checkLoops(const std::vector<Statement>& statements, std::vector<ScriptFinding>& out) {
    // The loops still open, innermost last. A next closes the last one even when its name differs,
    // so one wrong name does not upset the later pairs.
    std::vector<const Statement*> open;
    for (const Statement& s : statements) {
        if (s.code == kFor) open.push_back(&s);
        if (s.code != kNext) continue;
        if (open.empty()) {
            out.push_back({s.offset, false, "next without a for before it"});
            continue;
        }
        const Statement& loop = *open.back();
        open.pop_back();
        if (!s.name.empty() && variableKey(s.name) != variableKey(loop.name))
            out.push_back({s.nameOffset, false,
                           "next " + quoted(s.name) + " closes the loop over " + quoted(loop.name) +
                               " (line " + std::to_string(loop.line) + ")"});
    }
    for (const Statement* s : open)
        out.push_back({s->offset, false, "for without a next after it"});
}

void checkSubroutines(const Flow& flow, const std::vector<Statement>& statements,
                      std::vector<ScriptFinding>& out) {
    std::map<int64_t, bool> returns;  // by label position
    for (const Statement& s : statements) {
        if (s.code != kGosub || s.target < 0) continue;
        if (!returns.contains(s.target)) {
            bool found = false;
            // Without calls, a nested gosub just goes on behind itself, so a return inside the
            // nested subroutine does not count for this one.
            flow.reach(flow.at(s.target), false,
                       [&](const Statement& r) { return found = found || r.code == kReturn; });
            returns[s.target] = found;
        }
        if (!returns[s.target])
            out.push_back(
                {s.nameOffset, false,
                 "no return can be reached from " + quoted(s.name) + ", which this gosub calls"});
    }
}

void checkReach(const Flow& flow, const std::vector<Statement>& statements,
                std::vector<ScriptFinding>& out) {
    if (statements.empty()) return;
    const std::vector<bool> seen = flow.reach(0, true, [](const Statement&) { return false; });
    bool inRun = false;
    for (size_t i = 0; i < statements.size(); ++i) {
        const Statement& s = statements[i];
        if (seen[i] || s.code == kElse || s.code == kData) {
            // Else and data never start a finding. Unreached, they leave the current run open;
            // reached, they end it like other reached statements.
            inRun = inRun && !seen[i];
            continue;
        }
        if (inRun) continue;
        inRun = true;
        // The statement before in the text, reached or not, chooses the wording: after a goto the
        // message names it, after a data it is the general one.
        const uint8_t before = i > 0 ? statements[i - 1].code : 0;
        const bool jumpBefore = before == kGoto || before == kEnd || before == kReturn;
        out.push_back({s.offset, false,
                       jumpBefore ? std::string("code that is never run: it follows '") +
                                        keywordName(before) + "' and no jump leads to it"
                                  : std::string("code that is never run: nothing leads to it")});
    }
}

}  // namespace

std::vector<ScriptFinding> checkFlow(const std::vector<Statement>& statements) {
    std::vector<ScriptFinding> out;
    const Flow flow(statements);
    checkLoops(statements, out);
    checkSubroutines(flow, statements, out);
    checkReach(flow, statements, out);
    return out;
}

}  // namespace zev::authoring
