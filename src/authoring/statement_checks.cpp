/*
 * Reads a compiled program text token by token, checks the syntax of its statements and the kinds
 * of their values, and returns the findings together with records of the statements, variables and
 * literal block names it met. checkStatements() runs one StatementChecker, whose run() hands the
 * first token of a statement to statement(); from there a method per statement form reads the rest
 * and calls expression() for values. They all share the read position, which take() moves and
 * peek() leaves alone. An error is recorded and then thrown as StatementError, which run() catches
 * to go on at the statement's end, so one pass can report many errors.
 */
#include "authoring/statement_checks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/char_classes.h"
#include "platform/cp866.h"
#include "script/tokenizer.h"
#include "values/builtins.h"
#include "values/expression.h"
#include "values/values.h"

namespace zev::authoring {
namespace {

// Unknown is the kind of a variable whose name does not mark it as a string, and of values that
// depend on one. The checks let it pass: a mismatch is reported only between two known kinds.
enum class Kind : uint8_t { Unknown, Number, String };

// What the callers need to know of an expression already read; no tree is kept. The offsets count
// from the start of the block. literalText has a meaning only while literal is true, and an
// operator or parentheses around a string leave literal false.
struct Expr {
    Kind kind = Kind::Unknown;
    uint32_t start = 0, end = 0;  // its text
    bool negated = false;         // an operand with a prefix minus
    bool literal = false;         // one string literal and nothing else
    std::string literalText;      // CP866
};

// The words that begin a statement, for suggestions.
const std::vector<const char*>& statementWords() {
    // Built on the first call and kept. Words that only continue a statement, such as 'to' or
    // 'then', are left out, so they are not suggested as a beginning.
    static const std::vector<const char*> words = [] {
        std::vector<const char*> out;
        for (uint8_t code :
             {kPrint, kInput, kIf,   kElse, kFor,   kNext, kGoto,   kGosub,  kReturn,
              kEnd,   kCls,   kData, kRead, kReset, kTest, kNctest, kTgroup, kNctgroup,
              kColor, kFont,  kMap,  kAsk,  kShow,  kSet,  kChain,  kBlink,  kDelay})
            out.push_back(keywordName(code));
        return out;
    }();
    return words;
}

// The table's order is kept, and it decides between equally close names, because closestWord()
// keeps the first.
const std::vector<const char*>& functionWords() {
    static const std::vector<const char*> words = [] {
        std::vector<const char*> out;
        for (const BuiltinSignature& f : kBuiltins) out.push_back(f.name);
        return out;
    }();
    return words;
}

// Unknown would come out as "a number", so callers must rule it out before they ask.
const char* kindWord(Kind k) {
    return k == Kind::String ? "a string" : "a number";
}

// Only an 's' is added, so the word must have a regular plural: 1 gives "1 argument", 0 gives "0
// arguments".
std::string plural(int n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// Thrown once a statement's error is recorded; the reading goes on at the statement's end.
struct StatementError {};

// A recursive descent reader with one token of lookahead. It owns neither the program bytes nor
// the label callback, so both must outlive it, and it serves for a single run() because that moves
// the result out.
class StatementChecker {
  public:
    StatementChecker(const ProgramText& program, const LabelUse& useLabel)
        : b_(program.text), size_(program.size), pos_(program.start), useLabel_(useLabel) {
        // The line starts are collected before any checking because lineOf() searches them, and
        // they must be in ascending order for that. The loop ends only at a 0 byte, which the text
        // must therefore have behind its last line.
        for (uint32_t at = program.start; b_[at] != 0;) {
            lineStarts_.push_back(at);
            at = positionAfterLine(b_, size_, at);
        }
    }

    StatementScan run() {
        for (;;) {
            const CachedToken t = take();
            if (isEnd(t)) return std::move(out_);
            if (isLineEnd(t)) {
                // An if owns the rest of its line, and a ':' arrives here as a line end with
                // colonSeen set, so only a real line end closes the if. In 'if a then b = 1 : c =
                // 2 else d = 3' the assignment to c still belongs to the then part.
                if (!t.token.colonSeen) openIf_ = -1;
                continue;
            }
            try {
                statement(t);
            } catch (const StatementError&) {
                // The throw skipped the decrements in expression(). Without this reset the count
                // would grow from error to error until sound expressions hit kMaxDepth.
                depth_ = 0;
                // The token that failed may be the statement's end, already taken. Stepping back
                // lets the loop above read it again, so that a line end still closes the if and
                // the end of the program is not passed over.
                if (endsStatement(lastTaken_)) pos_ = lastTaken_.start;  // read on from there
                skipStatement();
            }
        }
    }

  private:
    // ------------------------------------------------------------ tokens

    CachedToken peek() const { return scanToken(b_, size_, pos_); }
    // A token of kind None stands for a byte that begins no token, found at t.end. Stepping over
    // that byte keeps the reading moving; otherwise skipStatement() would meet the same byte
    // forever.
    CachedToken take() {
        const CachedToken t = peek();
        pos_ = t.token.tokenKind == TokenKind::None ? t.end + 1 : t.end;
        lastEnd_ = pos_;
        lastTaken_ = t;
        return t;
    }
    static bool isEnd(const CachedToken& t) {
        return t.token.tokenKind == TokenKind::Delimiter && t.token.tokenCode == kEndOfProgram;
    }
    static bool isLineEnd(const CachedToken& t) {
        return t.token.tokenKind == TokenKind::Delimiter && t.token.tokenCode == kEndOfLine;
    }
    // True at a ':' as well, since that is delivered as a line end.
    static bool endsStatement(const CachedToken& t) { return isEnd(t) || isLineEnd(t); }
    // Line and program ends are delimiters with a code of their own. Asking for code 0 first keeps
    // them from being compared as characters.
    bool isChar(const CachedToken& t, char c) const {
        return t.token.tokenKind == TokenKind::Delimiter && t.token.tokenCode == 0 &&
               b_[t.textStart] == c;
    }
    static bool isKeyword(const CachedToken& t, uint8_t code) {
        return t.token.tokenKind == TokenKind::Keyword && t.token.tokenCode == code;
    }
    // The bytes stay in CP866, which is how names are recorded and looked up; a message has to
    // pass them through cp866ToUtf8().
    std::string textOf(const CachedToken& t) const {
        return std::string(reinterpret_cast<const char*>(b_ + t.textStart), t.textLength);
    }
    // Where a token's own text begins (a token start may hold a comment mark before it).
    uint32_t placeOf(const CachedToken& t) const {
        if (t.token.tokenKind == TokenKind::None) return t.end;
        if (t.token.tokenKind == TokenKind::Delimiter && t.token.tokenCode != 0) return t.start;
        if (t.textLength > 0) return t.textStart;
        // A comment mark fills three bytes, the apostrophe and a 16-bit offset, so a token that
        // starts at 40 with such a mark has its place at 43.
        return b_[t.start] == '\'' ? t.start + 3 : t.start;
    }
    // The token as the author wrote it, for messages.
    std::string shown(const CachedToken& t) const {
        switch (t.token.tokenKind) {
            case TokenKind::None: {
                const uint8_t byte = b_[t.end];
                const char32_t cp = cp866ToUnicode(byte);
                // Control characters would be invisible in the message or break it, so they are
                // given as a number, 0x07 as "byte 0x07".
                if (cp < 0x20 || cp == 0x7F) {
                    char buf[16];
                    std::snprintf(buf, sizeof buf, "byte 0x%02X", byte);
                    return buf;
                }
                return "character '" + cp866ToUtf8(std::string(1, static_cast<char>(byte))) + "'";
            }
            case TokenKind::String:
                return "a string";
            case TokenKind::Delimiter:
                if (isEnd(t)) return "the end of the script";
                if (isLineEnd(t)) return t.token.colonSeen ? "':'" : "the end of the line";
                [[fallthrough]];
            default:
                return "'" + cp866ToUtf8(textOf(t)) + "'";
        }
    }
    // The end itself is left untaken: run() has to read it to close an open if or to finish.
    void skipStatement() {
        for (;;) {
            const CachedToken t = peek();
            if (endsStatement(t)) return;
            take();
        }
    }
    uint32_t lineOf(uint32_t offset) const {
        const auto it = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
        return static_cast<uint32_t>(it - lineStarts_.begin());
    }

    // ------------------------------------------------------------ findings

    void finding(uint32_t offset, bool error, std::string text) {
        out_.findings.push_back({offset, error, std::move(text)});
    }
    // The finding is stored before the throw and so survives it. Callers rely on this not
    // returning and put no else or break behind it.
    [[noreturn]] void fail(uint32_t offset, std::string text) {
        finding(offset, true, std::move(text));
        throw StatementError{};
    }
    // A token that is no token gets the same message wherever it stands.
    [[noreturn]] void unexpected(const CachedToken& t, const std::string& wanted) {
        // This case and the stray ')' come first and do not use wanted, which is why callers that
        // already know the token is of kind None may pass an empty text.
        if (t.token.tokenKind == TokenKind::None) fail(t.end, shown(t) + " begins no token");
        if (isChar(t, ')')) fail(placeOf(t), "unbalanced parentheses: ')' without '('");
        if (isKeyword(t, kElse))
            fail(placeOf(t), "expected " + wanted +
                                 ", found 'else': this statement reads on to the end of its "
                                 "line, so it cannot stand before an else");
        fail(placeOf(t), "expected " + wanted + ", found " + shown(t));
    }
    void expectKeyword(uint8_t code, const std::string& where) {
        const CachedToken t = take();
        if (isKeyword(t, code)) return;
        const std::string word = keywordName(code);
        if (t.token.tokenKind == TokenKind::Name) {
            // Only the expected word is offered as a candidate. 'thne' is one swap away from
            // 'then', within the single edit allowed for four letters, and gets the suggestion; a
            // name further off gets the general message.
            const std::string written = textOf(t);
            if (closestWord(written, {keywordName(code)}))
                fail(placeOf(t), "expected '" + word + "' " + where + ", found '" +
                                     cp866ToUtf8(written) + "'; did you mean '" + word + "'?");
        }
        unexpected(t, "'" + word + "' " + where);
    }
    void expectChar(char c, const std::string& where) {
        const CachedToken t = take();
        if (!isChar(t, c)) unexpected(t, std::string("'") + c + "' " + where);
    }
    // The name is also recorded as a variable use, so a caller must not call useVariable() for it
    // again.
    CachedToken expectName(const std::string& what) {
        const CachedToken t = take();
        if (t.token.tokenKind != TokenKind::Name) {
            // A function or keyword in this place is told apart from other tokens, because it
            // looks like a name to someone who does not know that the word is taken.
            if (t.token.tokenKind == TokenKind::Function || t.token.tokenKind == TokenKind::Keyword)
                fail(placeOf(t), "expected " + what + ", found " + shown(t) +
                                     ", which is a word of the language");
            unexpected(t, what);
        }
        useVariable(t);
        return t;
    }
    void useVariable(const CachedToken& t) { out_.variables.push_back({textOf(t), placeOf(t)}); }
    // An Unknown value passes, since what the variable holds cannot be told from the text.
    void requireKind(const Expr& e, Kind wanted, const std::string& what) {
        if (e.kind != Kind::Unknown && e.kind != wanted)
            fail(e.start, what + " must be " + kindWord(wanted) + ", not " + kindWord(e.kind));
    }

    // ------------------------------------------------------------ expressions

    // Every nesting (parentheses, arguments) passes here; the bound keeps the checker's own
    // stack safe on any text. A statement nested deeper is left unchecked without a word of
    // its own: past the player's limit the nesting check reports it where the player stops.
    Expr expression() {
        if (++depth_ > kMaxDepth) throw StatementError{};
        // Reading starts at the loosest operators; chain() and operand() work down to the tighter
        // ones. The count goes back down only on a normal return, and run() clears it after a
        // throw.
        Expr e = chain(kOrLevel);
        --depth_;
        return e;
    }
    Expr number(const std::string& what) {
        Expr e = expression();
        requireKind(e, Kind::Number, what);
        return e;
    }
    Expr string(const std::string& what) {
        Expr e = expression();
        requireKind(e, Kind::String, what);
        return e;
    }

    // The operator at t and its level; 0 when t is none.
    int operatorLevel(const CachedToken& t) const {
        // 'not' yields 0 like any other keyword that joins no two values: it is a prefix, which
        // operand() handles.
        if (t.token.tokenKind == TokenKind::Keyword) {
            const uint8_t c = t.token.tokenCode;
            return c == kOr || c == kXor ? kOrLevel : c == kAnd ? kAndLevel : 0;
        }
        if (t.token.tokenKind != TokenKind::Delimiter || t.token.tokenCode != 0) return 0;
        switch (b_[t.textStart]) {
            case '=':
            case '<':
            case '>':
                return kRelationLevel;
            case '+':
            case '-':
                return kSumLevel;
            case '*':
            case '/':
                return kProductLevel;
            case '^':
                return kPowerLevel;
            default:
                return 0;
        }
    }

    struct Operator {
        std::string text;  // as the evaluator reads it: "-", "<=", "xor" ...
        uint32_t offset;
    };

    // A comparison is one of "=<>" or two in a row; the first is taken already.
    std::string relation(const CachedToken& first) {
        // The two characters are returned in the order written and may be separate tokens, so '=<'
        // is accepted as well as '<='.
        const char a = static_cast<char>(b_[first.textStart]);
        const CachedToken t = peek();
        // std::strchr also matches a 0 byte, so line and program ends are ruled out before the
        // character is looked up.
        if (t.token.tokenKind != TokenKind::Delimiter || t.token.tokenCode != 0 ||
            !std::strchr("=<>", b_[t.textStart]))
            return std::string(1, a);
        take();
        const char c = static_cast<char>(b_[t.textStart]);
        if (a == c)
            fail(placeOf(first), std::string("'") + a + c + "' is no comparison; " +
                                     (a == '=' ? "one '=' compares" : "write '<', '>' or '<>'"));
        return std::string{a, c};
    }

    // Reads one operand for the chain one level looser. 'not' takes a whole comparison, so 'not a
    // = b' is read as 'not (a = b)' and is a number. Past the power level no operators are left,
    // and only a value with an optional minus remains.
    Expr operand(int level) {
        if (level == kNotLevel) {
            const CachedToken t = peek();
            if (!isKeyword(t, kNot)) return chain(kRelationLevel);
            take();
            Expr e = chain(kRelationLevel);
            if (e.kind == Kind::String) fail(placeOf(t), "'not' does not apply to a string");
            e.start = placeOf(t);
            e.kind = Kind::Number;
            e.literal = false;
            return e;
        }
        return level > kPowerLevel ? negation() : chain(level);
    }

    // One level: operands of the next tighter level joined by this level's operators,
    // grouped to the right as the evaluator does.
    Expr chain(int level) {
        // The whole row is collected before it is judged, because both the kinds and the grouping
        // advice depend on all of it. ops[i] stands between operands[i] and operands[i + 1], so
        // there is one operand more than operators.
        std::vector<Expr> operands{operand(level + 1)};
        std::vector<Operator> ops;
        for (;;) {
            const CachedToken t = peek();
            if (operatorLevel(t) != level) break;
            take();
            const std::string text = level == kRelationLevel ? relation(t) : textOf(t);
            ops.push_back({text, placeOf(t)});
            operands.push_back(operand(level + 1));
        }
        // A lone operand is handed up unchanged, which keeps its literal and negated marks through
        // every level. blockName() depends on that to recognise a plain literal.
        if (ops.empty()) return operands[0];
        Kind kind = operands.back().kind;
        // Kinds are joined from the right. In 'a$ = b$ = c$' the second comparison gives a number,
        // and the first then meets a string on its left and that number on its right: a type
        // mismatch.
        for (size_t i = ops.size(); i-- > 0;) kind = combine(ops[i], operands[i].kind, kind);
        checkGrouping(level, operands, ops);
        Expr e;
        e.kind = kind;
        e.start = operands.front().start;
        e.end = operands.back().end;
        return e;
    }

    // Gives the kind of the result, or fails at the operator. One known side is enough to reject a
    // string under '*', and enough to settle '+': an Unknown plus a string is a string. A
    // comparison gives a number whatever it compares.
    Kind combine(const Operator& op, Kind left, Kind right) {
        const bool concatenation = op.text == "+";
        const bool comparison = std::strchr("=<>", op.text[0]) != nullptr;
        if (left != Kind::Unknown && right != Kind::Unknown && left != right)
            fail(op.offset, "type mismatch: '" + op.text + "' between " + kindWord(left) + " and " +
                                kindWord(right));
        if (!concatenation && !comparison && (left == Kind::String || right == Kind::String))
            fail(op.offset, "'" + op.text + "' does not apply to strings");
        if (comparison) return Kind::Number;
        if (concatenation) return left != Kind::Unknown ? left : right;
        return Kind::Number;
    }

    // Where grouping to the right gives another value than grouping to the left.
    static bool groupsOtherwise(int level, const std::vector<Operator>& ops) {
        // The list must not be empty, since the sum case steps back from its end; chain() returns
        // earlier when there are no operators.
        const auto has = [&](const char* op) {
            return std::any_of(ops.begin(), ops.end(),
                               [&](const Operator& o) { return o.text == op; });
        };
        switch (level) {
            case kSumLevel:
                // The last operator is left out because nothing follows it to be drawn in: 'a + b
                // - c' is the same either way. But '10 - 3 + 2' is 10 - (3 + 2) = 5 to the right
                // and 9 to the left.
                return std::any_of(ops.begin(), ops.end() - 1,
                                   [](const Operator& o) { return o.text == "-"; });
            case kProductLevel:
                // '12 / 2 * 3' is 12 / 6 = 2 grouped to the right and 6 * 3 = 18 grouped to the
                // left.
                return ops.size() >= 2 && has("/");
            case kRelationLevel:
                return ops.size() >= 2;
            case kOrLevel:
                // Only the mixture matters: '1 or 1 xor 1' is 1 or 0 = 1 to the right, but 1 xor 1
                // = 0 to the left.
                return has("or") && has("xor");
            default:
                return false;
        }
    }

    void checkGrouping(int level, const std::vector<Expr>& operands,
                       const std::vector<Operator>& ops) {
        // The minus belongs to the operand and so binds tighter than '^': '-2 ^ 2' is (-2) ^ 2 =
        // 4. This is advice and not an error, so reading goes on. The operand starts at its '-',
        // hence the + 1 to get the base alone.
        if (level == kPowerLevel && operands[0].negated) {
            const std::string base = sourceText(operands[0].start + 1, operands[0].end);
            const std::string tail = sourceText(operands[0].end, operands.back().end);
            finding(operands[0].start, false,
                    "'-" + base + tail + "' is read as '(-" + base + ")" + tail +
                        "' here; write '-(" + base + tail + ")' if the power is to be negated");
        }
        if (!groupsOtherwise(level, ops)) return;
        std::string written = sourceText(operands[0].start, operands.back().end);
        std::string right = sourceText(operands.back().start, operands.back().end);
        std::string left = sourceText(operands[0].start, operands[0].end);
        // Both readings are spelled out with parentheses. For 'a - b - c', right grows from the
        // back as "c", "b - c", "a - (b - c)", while left grows from the front as "a", "a - b",
        // "(a - b) - c".
        for (size_t i = ops.size(); i-- > 0;) {
            const std::string o = sourceText(operands[i].start, operands[i].end);
            right = o + " " + ops[i].text + " " + (i + 1 < ops.size() ? "(" + right + ")" : right);
        }
        for (size_t i = 0; i < ops.size(); ++i) {
            const std::string o = sourceText(operands[i + 1].start, operands[i + 1].end);
            left = (i > 0 ? "(" + left + ")" : left) + " " + ops[i].text + " " + o;
        }
        finding(ops[0].offset, false,
                "'" + written + "' is read as '" + right +
                    "' here: operators of one level group to the right; write '" + left +
                    "' if that is meant");
    }

    // Takes at most one minus, because it goes on with primary() and not with itself. The end set
    // by primary() stays valid; only the start moves back to the '-'.
    Expr negation() {
        const CachedToken t = peek();
        if (!isChar(t, '-')) return primary();
        take();
        if (isChar(peek(), '-')) fail(placeOf(peek()), "a second '-' needs parentheses: -(-x)");
        Expr e = primary();
        if (e.kind == Kind::String) fail(placeOf(t), "'-' does not apply to a string");
        e.start = placeOf(t);
        e.negated = true;
        e.literal = false;
        return e;
    }

    Expr primary() {
        const CachedToken t = take();
        Expr e;
        e.start = placeOf(t);
        switch (t.token.tokenKind) {
            case TokenKind::Number:
                e.kind = Kind::Number;
                break;
            case TokenKind::String:
                e.kind = Kind::String;
                e.literal = true;
                e.literalText = t.token.currentLiteral;
                break;
            case TokenKind::Name:
                name(t, e);
                break;
            case TokenKind::Function:
                e.kind = call(t);
                break;
            default:
                if (isChar(t, '(')) {
                    Expr inner = expression();
                    const CachedToken close = take();
                    // When another token stands where ')' is due, the message points at the '('
                    // that was left open. A byte that begins no token is reported itself, being
                    // the nearer cause.
                    if (!isChar(close, ')')) {
                        if (close.token.tokenKind == TokenKind::None) unexpected(close, "");
                        fail(placeOf(t), "unbalanced parentheses: '(' without ')'");
                    }
                    e.kind = inner.kind;
                    break;
                }
                unexpected(t, "a value");
        }
        // lastEnd_ belongs to the token taken last, so for a call or a parenthesised value the end
        // lies behind its ')'.
        e.end = lastEnd_;
        return e;
    }

    void name(const CachedToken& t, Expr& e) {
        const CachedToken next = peek();
        // A '(' that starts exactly where the name ends reads as a call, and real functions arrive
        // as Function tokens, so the name must be an unknown one.
        if (isChar(next, '(') && next.start == t.end) {
            const std::string written = textOf(t);
            const char* close = closestWord(written, functionWords());
            fail(placeOf(t), "unknown function '" + cp866ToUtf8(written) + "'" +
                                 (close ? std::string("; did you mean '") + close + "'?" : ""));
        }
        useVariable(t);
        e.kind = normaliseName(textOf(t).c_str()).isString ? Kind::String : Kind::Unknown;
    }

    // Reads the arguments of a built-in function and gives the kind of its result. Every argument
    // is a full expression, so nested calls count towards the depth limit.
    Kind call(const CachedToken& t) {
        const BuiltinSignature& f = kBuiltins[t.token.functionIndex];
        const std::string name = f.name;
        if (f.argumentCount == 0) {
            const CachedToken next = peek();
            // Only a '(' directly behind the name is taken as an attempt to pass arguments; any
            // other token is left to whoever reads on after the value.
            if (isChar(next, '(') && next.start == t.end)
                fail(placeOf(next), "'" + name +
                                        "' takes no arguments and is written without "
                                        "parentheses");
            return f.result == ValueKind::String ? Kind::String : Kind::Number;
        }
        const CachedToken open = take();
        if (!isChar(open, '('))
            fail(placeOf(open), "'" + name + "' needs its " +
                                    (f.argumentCount == 1 ? "argument" : "arguments") +
                                    " in parentheses: " + name + "(...)");
        std::vector<Expr> args;
        // Empty parentheses are consumed here and leave args empty, so the count check below words
        // the error as "not 0".
        if (!isChar(peek(), ')')) {
            for (;;) {
                args.push_back(expression());
                const CachedToken sep = take();
                if (isChar(sep, ')')) break;
                if (isChar(sep, ',')) continue;
                if (endsStatement(sep))
                    fail(placeOf(open), "unbalanced parentheses: '(' without ')'");
                unexpected(sep, "',' or ')' in the arguments of '" + name + "'");
            }
        } else {
            take();
        }
        // The count is compared before the kinds because the loop below uses the same index for
        // args and f.arguments.
        if (args.size() != f.argumentCount)
            fail(placeOf(t), "'" + name + "' takes " + plural(f.argumentCount, "argument") +
                                 ", not " + std::to_string(args.size()));
        for (size_t i = 0; i < args.size(); ++i) {
            const Kind wanted = f.arguments[i] == ValueKind::String ? Kind::String : Kind::Number;
            if (args[i].kind != Kind::Unknown && args[i].kind != wanted)
                fail(args[i].start, "argument " + std::to_string(i + 1) + " of '" + name +
                                        "' must be " + kindWord(wanted) + ", not " +
                                        kindWord(args[i].kind));
        }
        return f.result == ValueKind::String ? Kind::String : Kind::Number;
    }

    // The source as written between two text positions, literals with their texts.
    std::string sourceText(uint32_t from, uint32_t to) const {
        std::string out;
        for (uint32_t i = from; i < to && i < size_;) {
            // A literal is the quote and a little-endian offset from the block's start: the bytes
            // 0x22 0x34 0x12 stand for the text at 0x1234. All three are stepped over, or the
            // offset would be printed as characters.
            if (b_[i] == '"' && i + 2 < size_) {
                const uint32_t offset = b_[i + 1] | (b_[i + 2] << 8);
                out +=
                    '"' +
                    cp866ToUtf8(offset < size_ ? reinterpret_cast<const char*>(b_ + offset) : "") +
                    '"';
                i += 3;
            } else {
                appendUtf8(out, cp866ToUnicode(b_[i]));
                ++i;
            }
        }
        while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
        return out;
    }

    // ------------------------------------------------------------ statements

    // The statement's index: its record moves as later ones are added.
    size_t record(const CachedToken& t, uint8_t code) {
        Statement s;
        s.offset = placeOf(t);
        s.code = code;
        s.line = lineOf(s.offset);
        // An if records itself before it becomes the open one, so a second if on the line is
        // entered as part of the first.
        if (openIf_ >= 0) {
            s.part = inElse_ ? kElsePart : kThenPart;
            s.owner = openIf_;
        }
        out_.statements.push_back(s);
        return out_.statements.size() - 1;
    }

    // A block name that is one literal.
    void blockName(const Expr& e, char type) {
        // A name put together from several values is not recorded, as its text is not known here.
        // The letter tells the statements apart: 'A' comes from show, 'B' from map, 'C' from
        // chain.
        if (e.literal) out_.names.push_back({type, e.literalText, e.start});
    }

    // goto, gosub and reset take the next token as a label, whatever it is.
    int64_t label(const CachedToken& keyword, Statement* s) {
        const CachedToken t = peek();
        const TokenKind kind = t.token.tokenKind;
        // Any other token stays where it is, so a line end directly after the keyword is still
        // there for run() to read.
        if (kind == TokenKind::Name || kind == TokenKind::Number) take();
        if (kind != TokenKind::Name && kind != TokenKind::Number)
            fail(keyword.start,
                 std::string(keywordName(keyword.token.tokenCode)) + " without a label");
        // reset passes null, since its record keeps neither the label's name nor a target.
        if (s) {
            s->nameOffset = placeOf(t);
            s->name = textOf(t);
        }
        return useLabel_(t, true);
    }

    // then and else jump when a label follows: always for a Number, for a Name when a label
    // of that name exists (otherwise the Name begins a statement); -1 when none follows.
    int64_t mayTakeLabel() {
        const CachedToken t = peek();
        if (t.token.tokenKind == TokenKind::Number) {
            take();
            const int64_t at = useLabel_(t, true);
            // A number is taken even when its label is not found. -2 tells the caller so, because
            // -1 would mean that a statement follows.
            return at < 0 ? -2 : at;
        }
        if (t.token.tokenKind == TokenKind::Name) {
            const int64_t at = useLabel_(t, false);
            // A name that is no label is not taken: run() then reads it as the first word of the
            // next statement.
            if (at >= 0) take();
            return at;
        }
        return -1;
    }

    // Sends the statement to its reader by the kind of its first token. The cases that only report
    // need no break, because fail() never returns.
    void statement(const CachedToken& t) {
        switch (t.token.tokenKind) {
            case TokenKind::Name:
                return assignment(t);
            case TokenKind::Keyword:
                return keywordStatement(t);
            case TokenKind::Number:
                fail(placeOf(t), "'" + textOf(t) +
                                     "' cannot begin a statement: a number is a label only as "
                                     "the first word of its line");
            case TokenKind::String:
                fail(placeOf(t), "a string cannot begin a statement");
            case TokenKind::Function:
                fail(placeOf(t), "'" + cp866ToUtf8(textOf(t)) +
                                     "' is a built-in function: it cannot begin a statement or "
                                     "take a value");
            default:
                unexpected(t, "a statement");
        }
    }

    void assignment(const CachedToken& t) {
        const std::string written = textOf(t);
        const CachedToken next = peek();
        if (!isChar(next, '=')) {
            if (isLineEnd(next) && next.token.colonSeen &&
                lineStarts_[lineOf(t.start) - 1] <= t.start && onlyBlanksBefore(t.start))
                fail(placeOf(t), "'" + cp866ToUtf8(written) +
                                     "' is no label: a label's ':' follows its name directly");
            // Names of one or two letters get no suggestion: they are too close to short keywords
            // by chance, as 'is' is to 'if'.
            const char* close =
                written.size() >= 3 ? closestWord(written, statementWords()) : nullptr;
            if (close)
                fail(placeOf(t), "unknown statement '" + cp866ToUtf8(written) +
                                     "'; did you mean '" + close + "'?");
            if (next.token.tokenKind == TokenKind::None) unexpected(next, "");
            fail(placeOf(next), "expected '=' after '" + cp866ToUtf8(written) +
                                    "' (an assignment), found " + shown(next));
        }
        // Recorded only once the '=' is seen, so a misspelled keyword leaves no assignment behind.
        // Keyword statements are recorded before their parts are read and keep their record when a
        // part fails.
        record(t, 0);
        useVariable(t);
        take();
        const Expr e = expression();
        // Only names marked as strings are checked; any other variable may be given either kind.
        if (normaliseName(written.c_str()).isString && e.kind == Kind::Number)
            fail(e.start, "'" + cp866ToUtf8(written) +
                              "' ends in '$' and takes only strings, not "
                              "a number");
    }

    // A ':' counts as a blank, so a name behind empty statements still passes as the first word of
    // its line.
    bool onlyBlanksBefore(uint32_t at) const {
        const uint32_t start = lineStarts_[lineOf(at) - 1];
        for (uint32_t i = start; i < at; ++i)
            if (b_[i] != ' ' && b_[i] != '\t' && b_[i] != ':') return false;
        return true;
    }

    // Each case records its statement and reads exactly the parts that belong to it. What is left
    // on the line goes back to run(), which takes the next token as the beginning of another
    // statement.
    void keywordStatement(const CachedToken& t) {
        const uint8_t code = t.token.tokenCode;
        switch (code) {
            case kPrint:
                record(t, code);
                return print();
            case kInput:
                record(t, code);
                return input();
            case kIf:
                return ifStatement(t);
            case kElse:
                return elseStatement(t);
            case kFor: {
                const size_t index = record(t, code);
                const CachedToken v = expectName("the loop variable after for");
                out_.statements[index].nameOffset = placeOf(v);
                out_.statements[index].name = textOf(v);
                expectChar('=', "after the loop variable");
                number("the start value of for");
                expectKeyword(kTo, "before the limit of for");
                number("the limit of for");
                if (isKeyword(peek(), kStep)) {
                    take();
                    number("the step of for");
                }
                return;
            }
            case kNext: {
                const size_t index = record(t, code);
                // The variable of next is optional; without one the record keeps no name.
                if (peek().token.tokenKind == TokenKind::Name) {
                    const CachedToken v = take();
                    useVariable(v);
                    out_.statements[index].nameOffset = placeOf(v);
                    out_.statements[index].name = textOf(v);
                }
                return;
            }
            case kGoto:
            case kGosub: {
                const size_t index = record(t, code);
                // label() adds no record, so the pointer into the vector stays valid for the whole
                // call.
                out_.statements[index].target = label(t, &out_.statements[index]);
                return;
            }
            case kReset:
                record(t, code);
                label(t, nullptr);
                return;
            case kReturn:
            case kEnd:
            case kCls:
                record(t, code);
                return;
            case kData:
                record(t, code);
                // The items of data are not read as tokens; the whole line is passed over. run()
                // therefore never sees this line end, and the open if has to be closed here.
                pos_ = positionAfterLine(b_, size_, t.end);
                openIf_ = -1;
                return;
            case kRead:
                record(t, code);
                for (;;) {
                    expectName("a variable to read into");
                    // A ',' commits to another variable: 'read a,' fails at the line end.
                    if (!isChar(peek(), ',')) return;
                    take();
                }
            case kTest:
            case kNctest:
            case kTgroup:
            case kNctgroup:
                record(t, code);
                return test(keywordName(code));
            case kColor:
                record(t, code);
                return color();
            case kFont:
                record(t, code);
                number("the font number");
                return;
            case kDelay:
                record(t, code);
                number("the delay");
                return;
            case kMap:
                record(t, code);
                blockName(string("the map's name"), 'B');
                return;
            case kChain:
                record(t, code);
                blockName(string("the name of the next task"), 'C');
                return;
            case kShow:
                record(t, code);
                return show();
            case kAsk:
                record(t, code);
                return ask();
            case kSet:
                record(t, code);
                return set();
            case kBlink:
                record(t, code);
                return blink();
            default:
                fail(placeOf(t), "'" + textOf(t) + "' does not begin a statement");
        }
    }

    // Items may follow each other with or without a ',' or ';', and a separator may also be the
    // last thing on the line. Each turn reads at least one token or fails, so the loop ends.
    void print() {
        if (isKeyword(peek(), kAt)) {
            take();
            string("the position of print @");
            expectChar(',', "after the position of print @");
        }
        for (;;) {
            const CachedToken t = peek();
            if (endsStatement(t)) return;
            if (isKeyword(t, kElse))
                fail(placeOf(t),
                     "print takes the rest of its line as its items, this 'else' "
                     "too: the player stops here");
            expression();
            if (isChar(peek(), ',') || isChar(peek(), ';')) take();
        }
    }

    void input() {
        // Only a string literal can open a prompt. A variable in this place is the one that input
        // reads into.
        if (peek().token.tokenKind == TokenKind::String) {
            string("the prompt of input");
            if (isChar(peek(), ','))
                fail(placeOf(peek()), "input takes no ',' between its prompt and the variable");
        }
        expectName("the variable input reads into");
    }

    void ifStatement(const CachedToken& t) {
        const size_t index = record(t, kIf);
        number("the condition of if");
        expectKeyword(kThen, "after the condition of if");
        // Set only after the condition and 'then' were read, so a broken if does not become the
        // owner of what follows it. A second if on the line replaces the first, and a later else
        // belongs to the second.
        openIf_ = static_cast<int32_t>(index);
        inElse_ = false;
        const int64_t target = mayTakeLabel();
        out_.statements[index].target = target;
        // With -1 the then part is a statement: this method returns in front of it, and run()
        // reads it next with openIf_ already set. After a label, even one not found (-2), only the
        // end or an else may follow.
        if (target != -1) {
            const CachedToken next = peek();
            if (!endsStatement(next) && !isKeyword(next, kElse))
                unexpected(next, "the end of the line or 'else' after the label");
        }
    }

    void elseStatement(const CachedToken& t) {
        // A second else on the same line ends up here too, since inElse_ is already set. The rest
        // of the line is skipped unchecked and its line end with it, so the if is closed by hand.
        if (openIf_ < 0 || inElse_) {
            record(t, kElse);
            finding(placeOf(t), false,
                    "else without an if before it on its line: the player skips the rest of "
                    "the line after a true if, and stops (ELSE without IF) after a false one");
            pos_ = positionAfterLine(b_, size_, t.end);
            openIf_ = -1;
            return;
        }
        Statement& owner = out_.statements[openIf_];
        owner.hasElse = true;
        // record() may move the vector's elements, so owner must not be used after it; the index
        // stays good.
        const int32_t ifIndex = openIf_;
        // Recorded before inElse_ changes, so the else itself carries kThenPart and only what
        // follows it carries kElsePart.
        record(t, kElse);
        inElse_ = true;
        const int64_t target = mayTakeLabel();
        out_.statements[ifIndex].elseTarget = target;
    }

    // Serves four keywords of one form: answer 'to' variable, an optional second variable, 'on'
    // answers. The first variable takes a number and may not be a string one; the second may be of
    // either kind.
    void test(const char* word) {
        const std::string w = word;
        string("the answer of " + w);
        expectKeyword(kTo, "after the answer of " + w);
        const CachedToken score = expectName("the variable for the result after 'to'");
        if (normaliseName(textOf(score).c_str()).isString)
            fail(placeOf(score), "the result variable '" + cp866ToUtf8(textOf(score)) +
                                     "' ends in '$', but it takes a number");
        if (isChar(peek(), ',')) {
            take();
            expectName("the variable for the nearest answer after ','");
        }
        expectKeyword(kOn, "before the answers of " + w);
        string("the answers of " + w);
    }

    // color [text] [, [background] [, answer]]: a value may be left out only before a ','.
    void color() {
        for (int value = 0; value < 3; ++value) {
            // In 'color ,4' the first turn finds the ',' and skips its value, and the second reads
            // 4. In 'color 7,' the second turn asks for a value and fails at the line end. The
            // third value can never be left out.
            if (value == 2 || !isChar(peek(), ',')) number("a colour");
            if (value == 2) return;
            const CachedToken sep = peek();
            // Only a line end or ':' finishes a short color, so an else behind it is reported.
            if (isLineEnd(sep)) return;
            take();
            if (!isChar(sep, ',')) unexpected(sep, "',' between the colours of color");
        }
    }

    void show() {
        blockName(string("the picture's name"), 'A');
        // Both parts are optional, but their order is fixed: an 'on' after the '@' part is left
        // for run(), which rejects it as the beginning of a statement.
        if (isKeyword(peek(), kOn)) {
            take();
            string("the object after on");
        }
        if (isKeyword(peek(), kAt)) {
            take();
            string("the objects after @");
        }
    }

    void ask() {
        expectName("the variable that takes the answer after ask");
        // The token after the variable picks the form: nothing more, a length, or a position with
        // its template. It is taken before it is tested, so the line end has to be given back.
        const CachedToken t = take();
        if (isLineEnd(t)) {
            pos_ = t.start;  // the statement loop reads the line end
            return;
        }
        if (isChar(t, ',')) {
            number("the length of the answer");
            return;
        }
        if (isKeyword(t, kAt)) {
            string("the position of ask @");
            expectKeyword(kUsing, "before the template of ask @");
            string("the template of ask @");
            return;
        }
        unexpected(t, "the end of the line, ', length' or '@ position using template'");
    }

    void set() {
        const CachedToken t = take();
        const bool keyword = t.token.tokenKind == TokenKind::Keyword;
        const uint8_t code = t.token.tokenCode;
        if (!keyword || (code != kBlink && code != kEnter && code != kDelimiter)) {
            // The candidate list is a temporary, yet close outlives it unharmed: closestWord()
            // returns one of the pointers in the list, and these lead to string literals.
            const char* close = t.token.tokenKind == TokenKind::Name
                                    ? closestWord(textOf(t), {"blink", "enter", "delimiter"})
                                    : nullptr;
            fail(placeOf(t), "set takes 'blink', 'enter' or 'delimiter', not " + shown(t) +
                                 (close ? std::string("; did you mean '") + close + "'?" : ""));
        }
        if (code == kBlink) number("the blink speed");
        if (code == kDelimiter) string("the delimiters");
        // enter accepts a value of either kind, so no kind is required here.
        if (code == kEnter) expression();
    }

    void blink() {
        const Expr first = expression();
        // The first value decides between the two forms. A number must be followed by '@' and
        // 'using'; a string stands alone. For a variable of Unknown kind the next token settles
        // it: '@' means the longer form.
        const bool countForm =
            first.kind == Kind::Number || (first.kind == Kind::Unknown && isKeyword(peek(), kAt));
        if (countForm) {
            expectKeyword(kAt, "after the field number of blink");
            string("the object of blink @");
            expectKeyword(kUsing, "before the template of blink @");
            string("the template of blink @");
        }
        if (isChar(peek(), ',')) {
            take();
            number("the star set of blink");
        }
    }

    // The start of the block, not of the program text, so that the 16-bit pool offsets can be
    // added to it directly.
    const uint8_t* b_;
    uint32_t size_;
    // The next byte to scan. Besides take(), the places that skip a whole line or give a token
    // back set it directly.
    uint32_t pos_;
    uint32_t lastEnd_ = 0;
    // Lets run() see after an error whether the statement's end was already consumed.
    CachedToken lastTaken_;
    const LabelUse& useLabel_;
    std::vector<uint32_t> lineStarts_;
    // A level here is a dozen calls deep, some kilobytes of stack with the sanitizers.
    static constexpr int kMaxDepth = 64;
    // The expression() calls now open; 0 whenever a new statement begins.
    int depth_ = 0;
    int32_t openIf_ = -1;  // the if whose then or else part the line is in
    bool inElse_ = false;
    StatementScan out_;
};

// The optimal string alignment distance, ASCII letters compared without case.
size_t distance(std::string_view a, std::string_view b) {
    // d[i][j] is the number of edits that turn the first i letters of a into the first j of b. Row
    // and column 0 count plain deletions and insertions, and the answer is the last cell.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            const bool same = foldAscii(a[i - 1]) == foldAscii(b[j - 1]);
            d[i][j] =
                std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same ? 0 : 1)});
            // Two neighbouring letters swapped count as one edit: 'pirnt' is 1 away from 'print',
            // where replacing letters alone would make it 2.
            if (i > 1 && j > 1 && foldAscii(a[i - 1]) == foldAscii(b[j - 2]) &&
                foldAscii(a[i - 2]) == foldAscii(b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

}  // namespace

// Case is folded after normaliseName(), so names it leaves different only in the case of ASCII
// letters share one key.
std::string variableKey(const std::string& name) {
    std::string key = normaliseName(name.c_str()).name;
    for (char& c : key) c = static_cast<char>(foldAscii(static_cast<uint8_t>(c)));
    return key;
}

// Up to four letters allow one edit, longer words two. 'prnt' finds 'print' with one insertion.
// Null means that no word is near enough; among equally near words the first in the list wins.
const char* closestWord(std::string_view written, const std::vector<const char*>& words) {
    const size_t allowed = written.size() <= 4 ? 1 : 2;
    const char* best = nullptr;
    size_t bestDistance = allowed + 1;
    for (const char* w : words) {
        const size_t d = distance(written, w);
        if (d < bestDistance) {
            best = w;
            bestDistance = d;
        }
    }
    return best;
}

// The checker lives only for this call, and the result is moved out of it.
StatementScan checkStatements(const ProgramText& program, const LabelUse& useLabel) {
    return StatementChecker(program, useLabel).run();
}

}  // namespace zev::authoring
