/*
 * Gathers what happens in a run into p.results and turns it into JSON for the host. The record
 * functions return at once when p.results is null; otherwise they add an answer, attach test
 * verdicts to the latest one, or close the run with its outcome, time and message. The first
 * recorded end wins, because later ones find the outcome no longer Running. resultsJson and
 * answerJson share the same writers, and writeResultsFile puts finished JSON in place by renaming
 * a temporary file.
 */
#include "interaction/results.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/player.h"
#include "platform/cp866.h"
#include "script/tokenizer.h"
#include "values/values.h"

namespace zev {
namespace {

// Multiplying before dividing keeps times under a second from becoming 0; the result is rounded
// down to whole milliseconds.
uint64_t millisOf(uint64_t pit) {
    return pit * 1000 / kPitHz;
}

uint64_t nowMs(const Player& p) {
    return millisOf(p.pc.clock.now());
}

// The ask statement's place among the asks of its block, counted in text order as the
// statement loop reads the tokens (the items of data lines are text, not statements).
int askOrdinal(const Player& p, uint32_t offset) {
    const Tokenizer& t = p.tok;
    int ordinal = 0;
    // The bound includes offset itself, so the ask that stands there is counted too: with asks at
    // 10, 50 and 90, offset 50 gives 2. The walk starts at programStart each time and keeps no
    // state in the tokenizer.
    for (uint32_t pos = p.run.programStart; pos <= offset && pos < t.blockSize;) {
        const CachedToken token = scanToken(t.block, t.blockSize, pos);
        if (token.token.tokenKind == TokenKind::Keyword && token.token.tokenCode == kAsk) ++ordinal;
        if (token.token.tokenCode == kEndOfProgram) break;
        // The rest of a data line is skipped whole, so that the word "ask" among its items does
        // not raise the count. Elsewhere the position moves by at least one byte, even for a token
        // of no length, and the loop is sure to end.
        if (token.token.tokenKind == TokenKind::Keyword && token.token.tokenCode == kData)
            pos = positionAfterLine(t.block, t.blockSize, token.end);
        else
            pos = token.end > pos ? token.end : pos + 1;
    }
    return ordinal;
}

// The final message and its extra on one line of UTF-8 (a script error's has a line break).
std::string finalMessage(const char* message, const char* extra) {
    std::string text = message;
    if (extra) text += extra;
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, " ");
    return cp866ToUtf8(text);
}

// The score is set just for a number. For a string or a variable that is not there it stays empty,
// a warning tells why, and appendScore then writes null.
void readScore(Player& p, RunResults& r) {
    if (!r.declared) return;
    const std::string shown = cp866ToUtf8(r.declared->variable);
    const FoundVariable v = findVariable(p, r.declared->variable.c_str());
    if (v.value.isNumber()) {
        r.score = v.value.number;
    } else if (v.value.isString()) {
        r.warnings.push_back("the score variable " + shown + " holds a string; no score");
    } else {
        r.warnings.push_back("no score variable " + shown + " at the end; no score");
    }
}

// ---------------------------------------------------------------- JSON

void appendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (size_t pos = 0; pos < text.size();) {
        const size_t at = pos;
        char32_t cp = 0;
        // A sequence that does not decode costs one byte and leaves one replacement character,
        // after which decoding resumes at the next byte. The output thus stays valid even if the
        // text is damaged in the middle.
        if (!decodeUtf8(text, pos, cp)) {
            out += "\\ufffd";
            pos = at + 1;
            continue;
        }
        if (cp == '"' || cp == '\\') {
            out += '\\';
            out += static_cast<char>(cp);
        } else if (cp < 0x20 || cp == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(cp));
            out += escaped;
        } else {
            out.append(text.substr(at, pos - at));
        }
    }
    out += '"';
}

// Writes one JSON object straight into a string shared with its parents: the constructor opens it
// and the destructor closes it. An inner object must therefore be destroyed before its parent gets
// another field, and the string has to outlive them all.
class JsonObject {
  public:
    JsonObject(std::string& out, const std::string& indent) : out_(out), indent_(indent) {
        out_ += "{";
    }
    ~JsonObject() { out_ += "\n" + indent_ + "}"; }
    // Writes the comma and the name, then returns the whole output string; the caller must append
    // exactly one JSON value before asking for the next field.
    std::string& field(const char* name) {
        out_ += first_ ? "\n" : ",\n";
        first_ = false;
        out_ += indent_ + "  ";
        appendJsonString(out_, name);
        out_ += ": ";
        return out_;
    }
    void text(const char* name, std::string_view value) { appendJsonString(field(name), value); }
    void number(const char* name, int64_t value) { field(name) += std::to_string(value); }
    std::string inner() const { return indent_ + "  "; }

  private:
    std::string& out_;
    std::string indent_;
    bool first_ = true;
};

const char* finishName(uint8_t key) {
    switch (key) {
        case 9:
            return "timeout";
        case 10:
            return "length";
        case 13:
            return "enter";
        default:
            return "key";
    }
}

void appendAnswer(std::string& out, const AnswerRecord& a, const std::string& indent) {
    JsonObject o(out, indent);
    o.text("block", a.block);
    o.number("ask", a.ask);
    o.number("offset", a.offset);
    o.text("response", a.response);
    o.number("key", a.finishingKey);
    o.text("finish", finishName(a.finishingKey));
    o.number("atMs", static_cast<int64_t>(a.atMs));
    o.number("durationMs", static_cast<int64_t>(a.durationMs));
    // This reference is the output string itself, so the list is built in place, on one line. A
    // match on the second definition reads "matched": 2, "result": 0; a matched of 0 is written as
    // null.
    std::string& tests = o.field("tests");
    tests += "[";
    for (size_t i = 0; i < a.tests.size(); ++i) {
        const Judgement& j = a.tests[i];
        tests += i ? ", " : "";
        tests += "{\"statement\": ";
        appendJsonString(tests, j.statement);
        tests += ", \"matched\": " + (j.matched ? std::to_string(j.matched) : "null");
        tests += ", \"result\": " + std::to_string(j.result) + "}";
    }
    tests += "]";
}

// The score is an object only when it was both declared and read. Without a pass mark, "passed" is
// null rather than false, so a reader can tell "no mark set" from "not reached".
void appendScore(JsonObject& o, const RunResults& r) {
    if (!r.declared || !r.score) {
        o.field("score") += "null";
        return;
    }
    std::string& out = o.field("score");
    JsonObject s(out, o.inner());
    s.text("variable", cp866ToUtf8(r.declared->variable));
    s.number("value", *r.score);
    s.number("max", r.declared->max);
    if (r.declared->pass) {
        s.number("pass", *r.declared->pass);
        s.field("passed") += r.passed() ? "true" : "false";
    } else {
        s.field("pass") += "null";
        s.field("passed") += "null";
    }
}

}  // namespace

void noteScoreDeclaration(Player& p) {
    if (!p.results) return;
    const ContainerState& c = p.container;
    uint8_t header[kFileHeaderSize] = {};
    if (!c.streamingMode) {
        // In either mode, a container too short to hold the header leaves declared as it was.
        if (c.areaSize < kScoreHeaderOffset + kFileHeaderSize) return;
        std::memcpy(header, c.area + kScoreHeaderOffset, kFileHeaderSize);
    } else {
        // The directory keeps no file headers; the file is read here, beside the walk.
        File& f = p.container.file;
        if (!f.seek(kScoreHeaderOffset) || f.read(header, kFileHeaderSize) != kFileHeaderSize)
            return;
    }
    p.results->declared = decodeScoreHeader(header);
}

void recordAnswer(Player& p, uint32_t askOffset, uint64_t startPit, const char* answerCp866) {
    if (!p.results) return;
    AnswerRecord a;
    a.block = cp866ToUtf8(p.taskName);
    a.ask = askOrdinal(p, askOffset);
    a.offset = askOffset;
    a.response = cp866ToUtf8(answerCp866);
    a.finishingKey = p.answer.exitKey;
    // One reading of the clock serves both times. The smaller of now and startPit is subtracted
    // because the values are unsigned: a start of 500 against a now of 300 gives 0 instead of a
    // huge duration.
    const uint64_t now = p.pc.clock.now();
    a.atMs = millisOf(now);
    a.durationMs = millisOf(now - std::min(now, startPit));
    p.results->answers.push_back(std::move(a));
    if (p.results->onAnswer) p.results->onAnswer(*p.results, p.results->answers.size() - 1);
}

// A test judges the latest answer of the running task when it tests that answer's text.
void recordJudgement(Player& p, const char* answerCp866, bool group, bool noCase) {
    if (!p.results || p.results->answers.empty()) return;
    AnswerRecord& last = p.results->answers.back();
    // Stored texts are UTF-8, so both arguments are converted before comparing. A test of some
    // other text, or one made in another block, is left out.
    if (last.block != cp866ToUtf8(p.taskName) || last.response != cp866ToUtf8(answerCp866)) return;
    static constexpr KeywordCode kStatements[2][2] = {{kTest, kNctest}, {kTgroup, kNctgroup}};
    Judgement j;
    j.statement = keywordName(kStatements[group][noCase]);
    // Reads the verdict from p.answer, so the check must have run before this call. A wrongPos of
    // -1 with nearIndex 1 gives matched 2 and result 0; a wrongPos of 4 gives matched 0 and result
    // 5.
    j.matched = p.answer.wrongPos == -1 ? p.answer.nearIndex + 1 : 0;
    j.result = p.answer.wrongPos + 1;
    last.tests.push_back(std::move(j));
    // This reports an index already announced by recordAnswer, now with one more test; a host
    // should replace its copy of the answer, not add another.
    if (p.results->onAnswer) p.results->onAnswer(*p.results, p.results->answers.size() - 1);
}

void recordEnd(Player& p, const char* message, int16_t code, const char* extra) {
    if (!p.results || p.results->outcome != Outcome::Running) return;
    RunResults& r = *p.results;
    if (code > 0) {
        r.outcome = Outcome::FailedError;
        r.errorNumber = code;
    } else {
        // With no positive code, only the exact text "All done!" counts as completed; extra plays
        // no part in the choice.
        r.outcome =
            std::strcmp(message, "All done!") == 0 ? Outcome::Completed : Outcome::Incomplete;
    }
    r.message = finalMessage(message, extra);
    r.timeMs = nowMs(p);
    // The score is read before onEnd is called, so that the host receives a finished record.
    readScore(p, r);
    if (r.onEnd) r.onEnd(r);
}

void recordFailure(Player& p, const std::string& message) {
    if (!p.results || p.results->outcome != Outcome::Running) return;
    RunResults& r = *p.results;
    // errorNumber stays 0 here, which resultsJson shows as a null "error". No score is read on
    // this path.
    r.outcome = Outcome::FailedError;
    r.message = message;
    r.timeMs = nowMs(p);
    if (r.onEnd) r.onEnd(r);
}

const char* outcomeName(Outcome outcome) {
    switch (outcome) {
        case Outcome::Completed:
            return "completed";
        case Outcome::Incomplete:
            return "incomplete";
        case Outcome::FailedError:
            return "failed-error";
        case Outcome::Running:
            break;
    }
    return "running";
}

std::string resultsJson(const RunResults& r, const std::string& taskSet) {
    std::string out;
    {
        // The inner braces matter: the closing "}" is written when o is destroyed, which has to
        // happen before out is copied for the return.
        JsonObject o(out, "");
        o.text("format", "zevp-results 1");
        o.text("taskSet", taskSet);
        o.text("outcome", outcomeName(r.outcome));
        if (r.outcome == Outcome::FailedError && r.errorNumber != 0)
            o.number("error", r.errorNumber);
        else
            o.field("error") += "null";
        o.text("message", r.message);
        o.number("timeMs", static_cast<int64_t>(r.timeMs));
        appendScore(o, r);
        std::string& answers = o.field("answers");
        answers += "[";
        for (size_t i = 0; i < r.answers.size(); ++i) {
            answers += i ? ",\n    " : "\n    ";
            appendAnswer(answers, r.answers[i], "    ");
        }
        answers += r.answers.empty() ? "]" : "\n  ]";
        std::string& warnings = o.field("warnings");
        warnings += "[";
        for (size_t i = 0; i < r.warnings.size(); ++i) {
            warnings += i ? ", " : "";
            appendJsonString(warnings, r.warnings[i]);
        }
        warnings += "]";
    }
    return out + "\n";
}

namespace {

int makeTemporary(const std::string& path, std::string& temporary, std::string& error) {
    // The temporary file sits beside the target, so the later rename stays within one folder.
    // mkstemp overwrites the six X's in place, leaving the real name in temporary; on success the
    // caller must close the descriptor and remove or rename the file.
    temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) error = "cannot write " + path + ": " + std::strerror(errno);
    return fd;
}

}  // namespace

bool resultsFileWritable(const std::string& path, std::string& error) {
    std::string temporary;
    const int fd = makeTemporary(path, temporary, error);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(temporary.c_str());
    return true;
}

std::string answerJson(const AnswerRecord& answer) {
    std::string out;
    appendAnswer(out, answer, "");
    return out;
}

bool writeResultsFile(const std::string& path, const std::string& json, std::string& error) {
    std::string temporary;
    const int fd = makeTemporary(path, temporary, error);
    if (fd < 0) return false;
    // Readable as any file the user makes, not only by the owner as mkstemp leaves it.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    size_t done = 0;
    // A write may take fewer bytes than asked: after 4096 of 10000, the next one starts at 4096. A
    // result of 0 or less ends the loop with done short, which counts as failure below.
    while (done < json.size()) {
        const ssize_t n = ::write(fd, json.data() + done, json.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // The data is synced before the rename, so that path does not come to name a file whose
    // contents have not reached the disk.
    const bool written = done == json.size() && ::fsync(fd) == 0;
    // Saved because the close that follows can change errno.
    const int writeErrno = errno;
    // The close comes first and so runs in every case, while the rename is tried only after a
    // complete write. On failure an earlier file at path keeps its contents.
    if (::close(fd) != 0 || !written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(written ? errno : writeErrno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace zev
