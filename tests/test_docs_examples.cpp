// The author's guide (docs/*.md) cannot rot: every example in it is built with the real zevc
// and played with the real zevp, headless, and its console output and exit status are
// compared with the ones the guide shows; and the language reference names every keyword and
// every built-in function the tokenizer knows.
//
// An example is a group of fenced blocks whose info strings carry example=NAME:
//   ```basic example=NAME [name=BLOCK]     a script, file BLOCK.bas (default main), in order
//   ```text example=NAME map=BLOCK         a map drawn as text, file BLOCK.txt
//   ```text example=NAME path=FILE         any other file of the folder (taskset.txt, ...)
//   ```replay example=NAME                 the learner's answers, played with --replay
//   ```output example=NAME [exit=N] [options=A,B] [args=A,B] [copy=F,G] [folder=DIR] [warns]
//                                          stdout (CR LF as LF, chr(2) as ^B) and the exit status
// Without a taskset.txt of its own an example's manifest lists its scripts, then its maps.
// folder=DIR builds docs/DIR instead; file=PATH on any block says it is docs/PATH word for
// word; copy=F,G copies docs/F and docs/G into the folder (pictures). An example without warns
// builds without a word on zevc's standard error.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/player.h"
#include "player_rig.h"
#include "script/tokenizer.h"
#include "test_files.h"
#include "tool_rig.h"
#include "values/builtins.h"

namespace zev {
namespace {

namespace fs = std::filesystem;

const fs::path kDocs = fs::path(ZEVP_SOURCE_DIR) / "docs";

struct Block {
    std::string language;
    std::map<std::string, std::string> attributes;
    std::string text;  // every line ending in LF
    size_t line = 0;   // of the opening fence

    bool has(const std::string& key) const { return attributes.count(key) != 0; }
    std::string get(const std::string& key, const std::string& fallback = "") const {
        const auto it = attributes.find(key);
        return it == attributes.end() ? fallback : it->second;
    }
};

std::vector<std::string> splitOn(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, separator);)
        if (!part.empty()) parts.push_back(part);
    return parts;
}

// The info string: a language, then words KEY=VALUE or KEY.
Block openFence(const std::string& info, size_t line) {
    Block b;
    b.line = line;
    const std::vector<std::string> words = splitOn(info, ' ');
    for (size_t i = 0; i < words.size(); ++i) {
        const size_t eq = words[i].find('=');
        if (i == 0 && eq == std::string::npos) {
            b.language = words[i];
        } else if (eq == std::string::npos) {
            b.attributes[words[i]] = "";
        } else {
            b.attributes[words[i].substr(0, eq)] = words[i].substr(eq + 1);
        }
    }
    return b;
}

std::vector<Block> fencedBlocks(const std::string& markdown) {
    std::vector<Block> blocks;
    std::stringstream in(markdown);
    bool inside = false;
    size_t number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (!inside && line.starts_with("```")) {
            blocks.push_back(openFence(line.substr(3), number));
            inside = true;
        } else if (inside && line == "```") {
            inside = false;
        } else if (inside) {
            blocks.back().text += line + "\n";
        }
    }
    return blocks;
}

struct Example {
    std::string name;
    std::vector<Block> blocks;
};

std::vector<Example> examplesOf(const std::vector<Block>& blocks) {
    std::vector<Example> examples;
    for (const Block& b : blocks) {
        if (!b.has("example")) continue;
        const std::string name = b.get("example");
        auto it = std::find_if(examples.begin(), examples.end(),
                               [&](const Example& e) { return e.name == name; });
        if (it == examples.end()) it = examples.insert(examples.end(), Example{name, {}});
        it->blocks.push_back(b);
    }
    return examples;
}

// The console output as the guide shows it: CR LF as LF, other control characters but the
// tab in caret notation (chr(2) as ^B).
std::string asShown(const std::string& out) {
    std::string shown;
    for (const char c : out) {
        if (c == '\r') continue;
        if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') {
            shown += '^';
            shown += static_cast<char>(c + 64);
        } else {
            shown += c;
        }
    }
    return shown;
}

// The example's task-set folder, written under dir; its path.
fs::path writeFolder(const Example& e, const Block& output, const fs::path& dir) {
    const fs::path folder = dir / "set";
    fs::create_directories(folder);
    for (const std::string& file : splitOn(output.get("copy"), ','))
        fs::copy_file(kDocs / file, folder / fs::path(file).filename());
    std::string scripts, maps;
    bool ownManifest = false;
    for (const Block& b : e.blocks) {
        if (b.language == "basic") {
            const std::string name = b.get("name", "main");
            test::writeText(folder / (name + ".bas"), b.text);
            scripts += "script " + name + " " + name + ".bas\n";
        } else if (b.has("map")) {
            const std::string name = b.get("map");
            test::writeText(folder / (name + ".txt"), b.text);
            maps += "map " + name + " " + name + ".txt\n";
        } else if (b.has("path")) {
            test::writeText(folder / b.get("path"), b.text);
            ownManifest = ownManifest || b.get("path") == "taskset.txt";
        }
    }
    if (!ownManifest) test::writeText(folder / "taskset.txt", scripts + maps);
    return folder;
}

const Block* findBlock(const Example& e, const std::string& language) {
    for (const Block& b : e.blocks)
        if (b.language == language) return &b;
    return nullptr;
}

// The files a replay's shot events write.
std::vector<std::string> shotsOf(const std::string& replay) {
    std::vector<std::string> shots;
    for (const std::string& line : splitOn(replay, '\n'))
        if (line.starts_with("shot ")) shots.push_back(line.substr(5));
    return shots;
}

void runExample(const Example& e) {
    SCOPED_TRACE("example " + e.name);
    const Block* output = findBlock(e, "output");
    ASSERT_NE(output, nullptr) << "no output block";
    test::TempDir dir;
    const fs::path folder =
        output->has("folder") ? kDocs / output->get("folder") : writeFolder(e, *output, dir.path);
    const test::ToolRun built = test::runIn(dir.path, ZEVC_BINARY, {"-o", "lesson.zev", folder});
    ASSERT_EQ(built.status, 0) << built.err;
    if (!output->has("warns")) {
        EXPECT_EQ(built.err, "") << "zevc warns";
    }

    test::RunSetup run;
    run.files["lesson.zev"] = test::readBytes(dir.path / "lesson.zev");
    run.sideFiles = false;
    run.options = {"--video=none", "--data-dir=" ZEVP_BUILD_DIR};
    for (const std::string& option : splitOn(output->get("options"), ','))
        run.options.push_back(option);
    run.args = {"lesson.zev"};
    for (const std::string& arg : splitOn(output->get("args"), ',')) run.args.push_back(arg);
    const Block* replay = findBlock(e, "replay");
    if (replay) {
        run.replay = replay->text;
        run.keep = shotsOf(replay->text);
    }
    const test::PlayerRun played = test::runPlayer(run);
    EXPECT_EQ(asShown(played.out), output->text);
    EXPECT_EQ(played.status, std::stoi(output->get("exit", "0"))) << played.err;
    for (const std::string& shot : run.keep)
        EXPECT_TRUE(played.kept.count(shot)) << shot << " not written";
}

std::vector<std::string> guidePages() {
    std::vector<std::string> pages;
    for (const auto& entry : fs::directory_iterator(kDocs))
        if (entry.path().extension() == ".md") pages.push_back(entry.path().filename());
    std::sort(pages.begin(), pages.end());
    return pages;
}

// Every page of docs/, read when the test runs, so that a new page is tested at once.
TEST(DocsGuide, EveryExampleBuildsAndPlaysAsShown) {
    for (const std::string& page : guidePages()) {
        SCOPED_TRACE(page);
        const std::vector<Block> blocks = fencedBlocks(test::readText(kDocs / page));
        for (const Block& b : blocks) {
            if (!b.has("file")) continue;
            EXPECT_EQ(b.text, test::readText(kDocs / b.get("file")))
                << page << ":" << b.line << " differs from docs/" << b.get("file");
        }
        for (const Example& e : examplesOf(blocks)) runExample(e);
    }
}

// The words written in backticks on the headings of the language reference.
std::set<std::string> headingWords(const std::string& markdown) {
    std::set<std::string> words;
    std::stringstream in(markdown);
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with("#")) continue;
        std::string word;
        bool quoted = false;
        for (const char c : line + " ") {
            if (quoted && c != '`' && c != ' ') {
                word += c;
                continue;
            }
            if (!word.empty()) words.insert(word);
            word.clear();
            if (c == '`') quoted = !quoted;
        }
    }
    return words;
}

TEST(DocsLanguage, EveryKeywordAndFunctionHasAHeading) {
    std::set<int> keywords, functions;
    for (const std::string& word : headingWords(test::readText(kDocs / "language.md"))) {
        const CachedToken t = scanToken(reinterpret_cast<const uint8_t*>(word.c_str()),
                                        static_cast<uint32_t>(word.size()), 0);
        if (t.end != word.size()) continue;  // not one token
        if (t.token.tokenKind == TokenKind::Keyword) keywords.insert(t.token.tokenCode);
        if (t.token.tokenKind == TokenKind::Function) functions.insert(t.token.functionIndex);
    }
    for (int code = kPrint; code <= kDelay; ++code) {
        if (code == kEndOfLine || code == kEndOfProgram) continue;
        EXPECT_TRUE(keywords.count(code)) << "no heading names the keyword of code " << code;
    }
    for (int f = 0; f < kFunctionCount; ++f)
        EXPECT_TRUE(functions.count(f)) << "no heading names " << kBuiltins[f].name;
}

}  // namespace
}  // namespace zev
