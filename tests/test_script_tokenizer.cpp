// The tokenizer over program text: kinds, codes and texts, put-backs and the line skip.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/player.h"
#include "core/tracked_memory.h"
#include "machine_rig.h"
#include "script/tokenizer.h"

namespace zev {
namespace {

class Tokens : public ::testing::Test, protected test::MachineRig {
  protected:
    Tokens() { p.tok.textBuffer = static_cast<char*>(trackedAlloc(p, kTokenTextSize)); }

    // A block with an empty pool and the given program text.
    void load(const std::string& text) {
        block.assign(2, 0);
        block[0] = 2;
        block.insert(block.end(), text.begin(), text.end());
        const uint32_t size = static_cast<uint32_t>(block.size());
        block.push_back(0);
        beginTokenizer(p, block.data(), size, 2);
    }
    std::string next() {
        const TokenKind kind = nextToken(p);
        return std::to_string(static_cast<int>(kind)) + ":" + std::to_string(p.tok.tokenCode) +
               ":" + p.tok.tokenText;
    }

    std::vector<uint8_t> block;
};

TEST_F(Tokens, KindsCodesAndTexts) {
    const struct {
        const char* text;
        std::vector<std::string> tokens;  // kind:code:text
    } cases[] = {
        {"PrInT print1", {"4:1:PrInT", "2:0:print1"}},
        {"@5 @ 5", {"2:0:@5", "4:37:@", "3:0:5"}},
        {"a$ _b x@y str$ str", {"2:0:a$", "2:0:_b", "2:0:x@y", "2:0:str$", "7:0:str"}},
        {"3.14 12ab 1e+5", {"3:0:3.14", "3:0:12ab", "3:0:1e", "1:0:+", "3:0:5"}},
        {".5", {"0:0:"}},
        {"a = 1: b", {"2:0:a", "1:0:=", "3:0:1", "1:10:\r\n", "2:0:b"}},
        {"x <= y", {"2:0:x", "1:0:<", "1:0:=", "2:0:y"}},
        {"\r\n", {"1:10:\r\n", "1:11:", "1:11:"}},
        {"nctgroup delimiter", {"4:27:nctgroup", "4:40:delimiter"}},
    };
    for (const auto& c : cases) {
        load(c.text);
        for (const std::string& want : c.tokens) EXPECT_EQ(next(), want) << c.text;
    }
}

TEST_F(Tokens, ColonIsALineEndThatRemembersItself) {
    load("a:b\r\nc");
    next();
    next();
    EXPECT_TRUE(p.tok.colonSeen);
    next();
    next();
    EXPECT_FALSE(p.tok.colonSeen);
    EXPECT_EQ(p.tok.tokenCode, kEndOfLine);
}

TEST_F(Tokens, PutBackTwiceReturnsTwoTokens) {
    load("a b c");
    next();
    next();
    next();
    putBackToken(p);
    putBackToken(p);
    EXPECT_EQ(next(), "2:0:b");
}

TEST_F(Tokens, LiteralAndCommentOperandsAreSteppedOverAsUnits) {
    // Operand bytes CR LF: a literal, not a line end.
    load(std::string("\"\r\n x\r\nnext"));
    EXPECT_EQ(nextToken(p), TokenKind::String);
    EXPECT_EQ(next(), "2:0:x");
    // After a comment mark no blanks are skipped: its line end follows it directly.
    load(std::string("'\r\n\r\nx"));
    EXPECT_EQ(next(), "1:10:\r\n");
    EXPECT_EQ(next(), "2:0:x");
    load(std::string("skip \"\r\n more\r\nzz"));
    skipLine(p);
    EXPECT_EQ(next(), "2:0:zz");
}

// Read token by token, or passed over as the scans for data and else do; a comment whose
// operand is the block's last two bytes ends the program there.
TEST_F(Tokens, TheEndOfTheBlockIsNeverPassed) {
    for (const char* text : {"x\r", "\"", "\"a", "'", "'a", "'ab", "x 'ab"}) {
        for (const bool scan : {false, true}) {
            load(text);
            for (int i = 0; i < 4; ++i) scan ? passOverToken(p) : nextToken(p);
            EXPECT_EQ(p.tok.tokenCode, kEndOfProgram) << text;
            EXPECT_LE(p.tok.readPosition, block.size() - 1) << text;
            skipLine(p);
            EXPECT_LE(p.tok.readPosition, block.size() - 1) << text;
        }
    }
}

TEST_F(Tokens, CachedTokensReadTheSame) {
    const std::string text = "for i = 1 to 3: print \"x\"; i: next\r\n";
    load(text);
    std::vector<std::string> plain;
    for (int i = 0; i < 14; ++i) plain.push_back(next());
    load(text);
    enableTokenCache(p);
    for (int pass = 0; pass < 2; ++pass) {
        p.tok.readPosition = 2;
        for (const std::string& want : plain) EXPECT_EQ(next(), want);
    }
}

}  // namespace
}  // namespace zev
