// The script compiler and decompiler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authoring/script_compiler.h"
#include "authoring/synthetic.h"

namespace zev::authoring {
namespace {

using Bytes = std::vector<uint8_t>;

// Keeps only the block's bytes, which the tests below compare whole: a two-byte little-endian text
// offset, the pool of NUL-ended texts, then the program text. A refused source leaves here as
// compileScript's exception, so a test that passes bad input by mistake fails instead of comparing
// an empty block.
Bytes compile(std::string_view src, const CompileOptions& o = {}) {
    return compileScript(src, o).bytes;
}

TEST(ScriptCompiler, EmptySource) {
    // With no texts to store the pool is empty, and the offset 2 points right behind itself. An
    // empty source has no line at all, while a lone line end is one empty line and is kept as CR
    // LF.
    EXPECT_EQ(compile(""), (Bytes{0x02, 0x00}));
    EXPECT_EQ(compile("\n"), (Bytes{0x02, 0x00, '\r', '\n'}));
}

TEST(ScriptCompiler, PlainLineGetsCrLf) {
    EXPECT_EQ(compile("cls"), (Bytes{0x02, 0x00, 'c', 'l', 's', '\r', '\n'}));
    // A last line without its end is given one, LF and CR LF lead to the same bytes, and empty
    // lines stay in the text.
    EXPECT_EQ(compile("cls\n"), compile("cls"));
    EXPECT_EQ(compile("cls\r\nend\r\n"), compile("cls\nend\n"));
    EXPECT_EQ(compile("a\n\nb"), (Bytes{0x02, 0x00, 'a', '\r', '\n', '\r', '\n', 'b', '\r', '\n'}));
}

TEST(ScriptCompiler, StringLiteralGoesToThePool) {
    // In the program text a literal shrinks to its opening quote and a two-byte pool offset. The
    // closing quote is dropped, because the NUL in the pool already marks where the literal ends.
    const ScriptBlock b = compileScript("print \"hi\"\n");
    // text offset 5: pool "hi\0" at 2; text: print " 02 00 CR LF
    const Bytes expected = {0x05, 0x00, 'h', 'i', 0x00, 'p',  'r',  'i',
                            'n',  't',  ' ', '"', 0x02, 0x00, '\r', '\n'};
    EXPECT_EQ(b.bytes, expected);
    EXPECT_EQ(b.textOffset, 5);
    // Literals and comments count occurrences in the source, while poolEntries counts the texts
    // stored for them; the sums part as soon as texts are shared.
    EXPECT_EQ(b.literals, 1u);
    EXPECT_EQ(b.comments, 0u);
    EXPECT_EQ(b.poolEntries, 1u);
}

TEST(ScriptCompiler, CommentKeepsItsTextInThePool) {
    // The apostrophe takes the whole rest of the line, so the quotes behind it open no literal.
    // The blank before the apostrophe stays in the program text, the one behind it goes to the
    // pool.
    const Bytes b = compile("a = 1 ' note \"x\"\nb = 2\n");
    // Pool: " note \"x\"" (9 bytes) + NUL at 2..11, text offset 12.
    Bytes want = {0x0C, 0x00};
    for (char c : std::string(" note \"x\"")) want.push_back(static_cast<uint8_t>(c));
    want.push_back(0);
    for (char c : std::string("a = 1 ")) want.push_back(static_cast<uint8_t>(c));
    want.insert(want.end(), {'\'', 0x02, 0x00, '\r', '\n', 'b', ' ', '=', ' ', '2', '\r', '\n'});
    EXPECT_EQ(b, want);
}

TEST(ScriptCompiler, LiteralMayHoldAnApostropheAndTheLineGoesOn) {
    // Inside quotes an apostrophe starts no comment. The pool holds four characters and a NUL, so
    // the text begins at 2 + 5 = 7, and what follows the closing quote comes directly behind the
    // operand.
    const Bytes b = compile("print \"it's\"; x\n");
    Bytes want = {0x07, 0x00, 'i', 't', '\'', 's', 0x00};
    for (char c : std::string("print ")) want.push_back(static_cast<uint8_t>(c));
    want.insert(want.end(), {'"', 0x02, 0x00, ';', ' ', 'x', '\r', '\n'});
    EXPECT_EQ(b, want);
}

TEST(ScriptCompiler, EmptyLiteral) {
    // An empty literal still needs an address, so it costs one NUL in the pool and moves the text
    // offset from 2 to 3.
    EXPECT_EQ(compile("a$ = \"\""),
              (Bytes{0x03, 0x00, 0x00, 'a', '$', ' ', '=', ' ', '"', 0x02, 0x00, '\r', '\n'}));
}

TEST(ScriptCompiler, CyrillicInCp866) {
    // Texts enter the pool in source order, one byte a character. The literal takes 2 to 8 with
    // its NUL, the comment begins at 9 and takes three bytes, and the program text starts at 12
    // (0x0C).
    const Bytes b = compile("print \"Привет\" ' ё\n");
    // Привет = 8F E0 A8 A2 A5 E2; " ё" = 20 F1
    const Bytes want = {0x0C, 0x00, 0x8F, 0xE0, 0xA8, 0xA2, 0xA5, 0xE2, 0x00,
                        0x20, 0xF1, 0x00, 'p',  'r',  'i',  'n',  't',  ' ',
                        '"',  0x02, 0x00, ' ',  '\'', 0x09, 0x00, '\r', '\n'};
    EXPECT_EQ(b, want);
}

TEST(ScriptCompiler, CyrillicNamesOutsideLiterals) {
    // Names are converted to CP866 like literals but stay in the program text, so the pool remains
    // empty and the offset is 2.
    const Bytes b = compile("Ответ = 1");
    const Bytes want = {0x02, 0x00, 0x8E, 0xE2, 0xA2, 0xA5, 0xE2, ' ', '=', ' ', '1', '\r', '\n'};
    EXPECT_EQ(b, want);
}

TEST(ScriptCompiler, ByteOrderMarkIsSkipped) {
    // The literal is split because 'c' is a hexadecimal digit: written in one piece, the last
    // escape would read on as \xBFc.
    EXPECT_EQ(compile("\xEF\xBB\xBF"
                      "cls"),
              compile("cls"));
}

TEST(ScriptCompiler, EqualTextsShareOnePoolEntry) {
    // Literals and comments draw on one pool, so the comment 'A reuses the entry of the literal
    // "A". Four uses need two entries of two bytes each, and the text begins at 2 + 4.
    const ScriptBlock shared = compileScript("print \"A\"\nprint \"B\"\nprint \"A\" 'A\n");
    EXPECT_EQ(shared.poolEntries, 2u);
    EXPECT_EQ(shared.literals, 3u);
    EXPECT_EQ(shared.comments, 1u);
    EXPECT_EQ(shared.textOffset, 2 + 4);
    CompileOptions o;
    o.shareEqualTexts = false;
    const ScriptBlock separate = compileScript("print \"A\"\nprint \"B\"\nprint \"A\" 'A\n", o);
    EXPECT_EQ(separate.poolEntries, 4u);
    EXPECT_EQ(separate.textOffset, 2 + 8);
    EXPECT_EQ(decompileScript(shared.bytes).source, decompileScript(separate.bytes).source);
}

TEST(ScriptCompiler, SuffixSharing) {
    // A text that is the tail of a longer one can point into its middle, since both run to the
    // same NUL. "cde" stands before "abcde" in the source, so the longer text must be found even
    // when it comes later.
    CompileOptions o;
    o.shareSuffixes = true;
    const ScriptBlock b = compileScript("x = \"cde\"\ny = \"abcde\"\nz = \"de\"\nw = \"\"\n", o);
    EXPECT_EQ(b.poolEntries, 1u);
    const Bytes want = {0x08, 0x00, 'a', 'b', 'c', 'd', 'e', 0x00};
    EXPECT_EQ(Bytes(b.bytes.begin(), b.bytes.begin() + 8), want);
    // Takes the position of a mark, counted from the start of the block, and joins the two bytes
    // behind it, low byte first. For x the mark is at 8 + 4 = 12 and its operand at 13 and 14.
    const auto offsetAt = [&](size_t textPos) {
        return b.bytes[textPos + 1] | (b.bytes[textPos + 2] << 8);
    };
    // Texts: x = "..." -> the '"' at text offset 4 of each 9-byte line.
    EXPECT_EQ(offsetAt(8 + 4), 4);       // cde
    EXPECT_EQ(offsetAt(8 + 9 + 4), 2);   // abcde
    EXPECT_EQ(offsetAt(8 + 18 + 4), 5);  // de
    EXPECT_EQ(offsetAt(8 + 27 + 4), 7);  // "" -> the NUL
    // Reading back needs no knowledge of the sharing: each offset is followed up to the next NUL,
    // so one that points into an entry gives its tail.
    const auto d = decompileScript(b.bytes);
    EXPECT_TRUE(d.issues.empty());
    EXPECT_EQ(d.source, "x = \"cde\"\ny = \"abcde\"\nz = \"de\"\nw = \"\"\n");
}

TEST(ScriptCompiler, UnterminatedLiteralNamesLineAndColumn) {
    try {
        compileScript("cls\nprint \"open\n");
        FAIL() << "no error";
    } catch (const ScriptCompileError& e) {
        // Lines and columns count from 1. The place is that of the opening quote, behind the six
        // characters of "print ", not the line end where the search for the closing quote gave up.
        EXPECT_EQ(e.line(), 2u);
        EXPECT_EQ(e.column(), 7u);
        EXPECT_NE(std::string(e.what()).find("line 2, column 7"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("unterminated"), std::string::npos);
    }
    // A literal does not run on into the next line.
    EXPECT_THROW(compileScript("print \"a\nb\"\n"), ScriptCompileError);
}

TEST(ScriptCompiler, CharacterMissingFromCp866NamesLineAndColumn) {
    try {
        compileScript("cls\nпечать \"€\"\n");
        FAIL() << "no error";
    } catch (const ScriptCompileError& e) {
        EXPECT_EQ(e.line(), 2u);
        // The place is the character itself, behind six letters, a blank and the quote. Counted in
        // UTF-8 bytes it would be 15, as each Cyrillic letter takes two.
        EXPECT_EQ(e.column(), 9u);  // columns count characters: печать is 6
        EXPECT_NE(std::string(e.what()).find("U+20AC"), std::string::npos);
    }
}

TEST(ScriptCompiler, InvalidUtf8AndControlCharacters) {
    try {
        compileScript("ab\xFF");
        FAIL();
    } catch (const ScriptCompileError& e) {
        EXPECT_EQ(e.line(), 1u);
        EXPECT_EQ(e.column(), 3u);
    }
    // The explicit length keeps the zero byte in the source; built from the pointer alone, the
    // view would end after 'a' and compile.
    EXPECT_THROW(compileScript(std::string_view("a\0b", 3)), ScriptCompileError);
    // A CR is accepted only as part of CR LF, while a tab passes as ordinary text.
    EXPECT_THROW(compileScript("a\rb\n"), ScriptCompileError);
    EXPECT_NO_THROW(compileScript("a\tb\n"));
}

// The problem as a value is the exception's, for every kind of refusal; a good source gives
// the same block either way.
TEST(ScriptCompiler, TheProblemAsAValueIsTheExceptions) {
    const std::string sources[] = {
        "cls\nprint \"open\n",   "ab\xFF",
        std::string("a\0b", 3),  "a\rb\n",
        "\"\xE2\x82\xAC\"",      "a = \"" + std::string(kMaxScriptBlockSize, 'x') + "\"\n",
        "print \"ok\" ' note\n",
    };
    for (const std::string& source : sources) {
        // Both results are fresh in each round, so a block or problem left over from the source
        // before cannot satisfy the comparison.
        ScriptBlock block;
        ScriptProblem problem;
        const bool compiled = tryCompileScript(source, block, problem);
        try {
            // If compileScript throws, the rest of this branch is skipped and the handler checks
            // the refusal instead. Either way the result of tryCompileScript must agree, so a
            // disagreement shows in both directions.
            EXPECT_EQ(compileScript(source).bytes, block.bytes);
            EXPECT_TRUE(compiled) << problem.message;
        } catch (const ScriptCompileError& e) {
            EXPECT_FALSE(compiled) << source;
            EXPECT_EQ(problem.line, e.line());
            EXPECT_EQ(problem.column, e.column());
            EXPECT_EQ(problem.message, e.message());
        }
    }
}

TEST(ScriptCompiler, BlockSizeLimit) {
    // 2 + (L + 1) + text: a = "<L>" CR LF is 9 bytes of text.
    const auto source = [](size_t literal) {
        return "a = \"" + std::string(literal, 'x') + "\"\n";
    };
    // Taken off the limit are the two offset bytes, the literal's NUL and the nine bytes of text,
    // so this length fills the block exactly and one more character must be refused.
    const size_t fits = kMaxScriptBlockSize - 2 - 1 - 9;
    EXPECT_EQ(compileScript(source(fits)).bytes.size(), kMaxScriptBlockSize);
    try {
        compileScript(source(fits + 1));
        FAIL();
    } catch (const ScriptCompileError& e) {
        EXPECT_NE(std::string(e.what()).find("65535"), std::string::npos);
    }
}

TEST(ScriptCompiler, OffsetBytesMayLookLikeLineEndsOrNul) {
    // The second literal lands at 0x0A0D (bytes 0D 0A), the third at 0x0B00 (bytes 00 0B).
    const std::string first(0x0A0D - 3, 'p');  // offset 2, NUL at 0x0A0C
    // The second text starts at 0x0A0D and has 242 characters, so its NUL lies at 0x0AFF and the
    // third text starts at 0x0B00.
    const std::string second(0x0B00 - 0x0A0D - 1, 'q');
    const std::string src = "a = \"" + first + "\"\nb = \"" + second + "\"\nc = \"r\"\n";
    const ScriptBlock b = compileScript(src);
    const size_t t = b.textOffset;
    EXPECT_EQ(b.bytes[t + 4], '"');
    EXPECT_EQ(b.bytes[t + 5], 0x02);
    EXPECT_EQ(b.bytes[t + 9 + 4], '"');
    EXPECT_EQ(b.bytes[t + 9 + 5], 0x0D);
    EXPECT_EQ(b.bytes[t + 9 + 6], 0x0A);
    EXPECT_EQ(b.bytes[t + 18 + 5], 0x00);
    EXPECT_EQ(b.bytes[t + 18 + 6], 0x0B);
    // Operands must be taken as two-byte units. Read as text, 0D 0A would split the line and the
    // 00 would end the program early.
    const auto d = decompileScript(b.bytes);
    EXPECT_TRUE(d.issues.empty());
    EXPECT_EQ(d.source, src);
}

TEST(ScriptDecompiler, RoundTripOfSyntheticScripts) {
    for (uint32_t seed = 1; seed <= 5; ++seed) {
        const std::string src = syntheticScriptSource(3000 * seed, seed);
        // Both pool layouts must give the source back, and compiling that source again with the
        // same options must repeat the block byte for byte.
        for (bool suffixes : {false, true}) {
            CompileOptions o;
            o.shareSuffixes = suffixes;
            const ScriptBlock b = compileScript(src, o);
            const DecompiledScript d = decompileScript(b.bytes);
            EXPECT_TRUE(d.issues.empty());
            EXPECT_EQ(d.source, src);
            EXPECT_EQ(compileScript(d.source, o).bytes, b.bytes);
        }
    }
}

TEST(ScriptDecompiler, RoundTripNormalisesLineEnds) {
    const std::string src = "print \"Да\" ' ответ\r\nif a = 1 then goto x\r\nx:\r\nend";
    // Each CR LF comes back as a plain LF, and the last line, which had no end, gains one.
    const auto d = decompileScript(compile(src));
    EXPECT_TRUE(d.issues.empty());
    EXPECT_EQ(d.source, "print \"Да\" ' ответ\nif a = 1 then goto x\nx:\nend\n");
}

TEST(ScriptDecompiler, OffsetsOutsideThePoolBecomePlaceholders) {
    // pool "ok\0" (2..4), text at 5: "print " '"' 40 00 ' ' ''' 03 00 CR LF, then '"' 02 00.
    Bytes b = {0x05, 0x00, 'o', 'k', 0x00};
    for (char c : std::string("print ")) b.push_back(static_cast<uint8_t>(c));
    b.insert(b.end(),
             {'"', 0x40, 0x00, ' ', '\'', 0x05, 0x00, '\r', '\n', '"', 0x02, 0x00, '\r', '\n'});
    const DecompiledScript d = decompileScript(b);
    ASSERT_EQ(d.issues.size(), 2u);
    // An issue's offset is that of the mark in the block: 5 bytes of header and pool plus the 6 of
    // "print " make 11. Three bytes of literal and a blank later, the comment mark is at 15.
    EXPECT_EQ(d.issues[0].offset, 11u);
    EXPECT_NE(d.issues[0].message.find("0x0040"), std::string::npos);
    EXPECT_EQ(d.issues[1].offset, 15u);
    // The brackets around a placeholder are not in CP866. The comment's operand 5 equals the text
    // offset, the first position behind the pool, so the bound is exclusive.
    EXPECT_NE(d.source.find("\u27E6bad literal: offset 0x0040 outside the pool\u27E7"),
              std::string::npos);
    EXPECT_NE(d.source.find("'\u27E6bad comment: offset 0x0005 outside the pool\u27E7"),
              std::string::npos);
    EXPECT_NE(d.source.find("\n\"ok\"\n"), std::string::npos);
    // Compiling the placeholder fails instead of changing the script.
    EXPECT_THROW(compileScript(d.source), ScriptCompileError);
}

TEST(ScriptDecompiler, MalformedBlocks) {
    // Three headers that cannot be used: no offset at all, an offset of 1 that points into the
    // header itself, and an offset of 9 in a block of three bytes.
    EXPECT_FALSE(decompileScript(Bytes{}).issues.empty());
    EXPECT_FALSE(decompileScript(Bytes{0x01, 0x00}).issues.empty());
    EXPECT_FALSE(decompileScript(Bytes{0x09, 0x00, 'a'}).issues.empty());
    // A mark without its two bytes.
    auto d = decompileScript(Bytes{0x02, 0x00, 'a', '"', 0x02});
    ASSERT_FALSE(d.issues.empty());
    EXPECT_NE(d.source.find("truncated literal"), std::string::npos);
    // Lone CR and LF, and text that ends without CR LF.
    d = decompileScript(Bytes{0x02, 0x00, 'a', '\r', 'b', '\n', 'c'});
    // One issue each for the lone CR, the lone LF and the missing last line end. No line end is
    // added to the source here, unlike the compiler's treatment of a last line.
    EXPECT_EQ(d.issues.size(), 3u);
    EXPECT_EQ(d.source, "a\u27E6CR\u27E7b\u27E6LF\u27E7c");
    // A literal whose pool text holds a '"' cannot be written back.
    d = decompileScript(Bytes{0x05, 0x00, 'x', '"', 0x00, '"', 0x02, 0x00, '\r', '\n'});
    EXPECT_EQ(d.issues.size(), 1u);
    // The text ends at its first 0 byte; what follows is not read.
    d = decompileScript(Bytes{0x02, 0x00, 'a', '\r', '\n', 0x00, 'z', 'z'});
    EXPECT_TRUE(d.issues.empty());
    EXPECT_EQ(d.source, "a\n");
}

}  // namespace
}  // namespace zev::authoring
