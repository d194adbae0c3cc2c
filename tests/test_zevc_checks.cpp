// zevc run on task-set folders: the checks' problems on stderr as compiler lines, errors
// stopping the build with no output written, warnings letting it through.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// A status of -1 stands for a zevc that did not exit by itself, such as one ended by a signal.
struct ZevcRun {
    int status = -1;
    std::string err;
};

// Each test gets its own temporary folder. Task-set files go into its "set" subfolder, while
// out.zev, err.txt and tty.txt land beside it and so stay out of the input.
class ZevcChecks : public testing::Test {
  protected:
    fs::path dir;

    void SetUp() override {
        // mkdtemp overwrites the X's in place, so the name has to be a writable array and not a
        // pointer to a literal.
        char name[] = "/tmp/zevc_checks_XXXXXX";
        dir = mkdtemp(name);
        fs::create_directory(dir / "set");
    }
    void TearDown() override { fs::remove_all(dir); }

    void write(const std::string& file, const std::string& text) {
        std::ofstream(dir / "set" / file, std::ios::binary) << text;
    }
    // The shell changes into the folder first and names the input as plain "set". Messages then
    // start with "set/", and the expected texts need not know the random folder name.
    ZevcRun build(const std::string& options = "") {
        const std::string command = "cd '" + dir.string() + "' && '" ZEVC_BINARY "' " + options +
                                    " -o out.zev set >/dev/null 2>err.txt";
        const int raw = std::system(command.c_str());
        std::ifstream in(dir / "err.txt", std::ios::binary);
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1,
                std::string(std::istreambuf_iterator<char>(in), {})};
    }
    // What zevc writes with a terminal on stdout and stderr (script(1) gives it one).
    std::string onTerminal(const std::string& environment) {
        // script's -e hands on the exit status of the command and -q leaves out its own start and
        // end lines. The environment text stands before script, which zevc inherits it from.
        const std::string command = "cd '" + dir.string() + "' && " + environment +
                                    " script -qec \"'" ZEVC_BINARY
                                    "' -o out.zev set\" /dev/null >tty.txt 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
        std::ifstream in(dir / "tty.txt", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

std::string manyMaps() {
    std::string manifest = "script main main.bas\n";
    for (int i = 1; i <= 64; ++i) manifest += "map m" + std::to_string(i) + " grid.txt\n";
    return manifest;
}

TEST_F(ZevcChecks, ErrorsStopTheBuildAndWarningsLetItThrough) {
    // Columns count characters, not bytes. In the quiz line the stray '!' is the 16th character,
    // though the two Cyrillic letters before it take two bytes each in UTF-8.
    const struct {
        const char* what;
        std::string manifest, main, quiz;
        int status;
        std::string err;
    } cases[] = {
        {"errors at their source places",
         "script main main.bas\nscript quiz quiz.bas\nmap grid grid.txt\n",
         "map \"grid\"\nif 1 then goto finish\nchain \"quizz\"\n",
         "print \"Да!\"; 1 !\n10 goto 10\n", 1,
         "set/main.bas:2:16: error: undefined label 'finish'\n"
         "if 1 then goto finish\n"
         "               ^\n"
         "set/main.bas:3:7: error: no script block named 'quizz'\n"
         "chain \"quizz\"\n"
         "      ^\n"
         "set/quiz.bas:1:16: error: character '!' begins no token\n"
         "print \"Да!\"; 1 !\n"
         "               ^\n"
         "zevc: out.zev not written\n"},
        {"a warning at the manifest entry", manyMaps(), "goto 10\n10 chain \"exit\"\n", "", 0,
         "set/taskset.txt:65:1: warning: more than 64 blocks; a machine with little memory "
         "cannot load the task set (ERR 064)\nmap m64 grid.txt\n^\n"},
    };
    for (const auto& c : cases) {
        // The cases share one folder, so the four files are rewritten every time and nothing of
        // the case before is built.
        write("taskset.txt", c.manifest);
        write("main.bas", c.main);
        write("quiz.bas", c.quiz);
        write("grid.txt", "A\n");
        const ZevcRun run = build();
        EXPECT_EQ(run.status, c.status) << c.what;
        EXPECT_EQ(run.err, c.err) << c.what;
        EXPECT_EQ(fs::exists(dir / "out.zev"), c.status == 0) << c.what;
        // Without this the next case could find the output of this one. Removing a file that does
        // not exist is no error here.
        fs::remove(dir / "out.zev");
    }
}

TEST_F(ZevcChecks, TheDemoAndTheExamplesBuildWithoutAWarning) {
    const fs::path examples = fs::path(ZEVP_SOURCE_DIR) / "examples";
    const std::string sets[] = {
        "'" ZEVP_BUILD_DIR "/demo-set'",
        "'" + (examples / "hello/hello.bas").string() + "' '" +
            (examples / "hello/words.bas").string() + "'",
    };
    // An entry may hold several operands, so the quotes are already inside the strings and the
    // shell splits them correctly.
    for (const std::string& operands : sets) {
        const std::string command = "'" ZEVC_BINARY "' -Werror -o '" + (dir / "out.zev").string() +
                                    "' " + operands + " 2>'" + (dir / "err.txt").string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << operands;
        std::ifstream in(dir / "err.txt", std::ios::binary);
        // Status 0 under -Werror rules out warnings; the empty stderr also rules out any other
        // message.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "") << operands;
    }
}

TEST_F(ZevcChecks, WerrorMakesWarningsErrorsAndColourFollowsTheTerminal) {
    write("taskset.txt", "script main main.bas\n");
    write("main.bas", "x = 1\n\tgoto 10\n  y = 2\n10 chain \"exit\"\n");
    const std::string warning =
        "set/main.bas:3:3: warning: code that is never run: it follows 'goto' and no jump leads "
        "to it\n  y = 2\n  ^\n";
    ZevcRun run = build();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, warning);
    // The output of the first run has to go, or the check after -Werror that no out.zev exists
    // would fail.
    fs::remove(dir / "out.zev");
    run = build("-Werror");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "set/main.bas:3:3: error: code that is never run: it follows 'goto' and no jump "
              "leads to it [-Werror]\n  y = 2\n  ^\nzevc: out.zev not written\n");
    EXPECT_FALSE(fs::exists(dir / "out.zev"));

    const std::string coloured =
        "\033[01mset/main.bas:3:3:\033[m \033[01;35mwarning: \033[mcode that is never run: it "
        "follows 'goto' and no jump leads to it\n  y = 2\n\033[01;32m  ^\033[m\n";
    // build() sends stderr to a file, so colour appears here only because the option forces it.
    EXPECT_EQ(build("--color=always").err, coloured);
    EXPECT_EQ(build("--color=never").err, warning);
    // Only fragments are searched for: the terminal mixes stdout with stderr and turns line ends
    // into "\r\n".
    const std::string terminal = onTerminal("");
    EXPECT_NE(terminal.find("\033[01;35mwarning: \033[m"), std::string::npos) << terminal;
    const std::string noColour = onTerminal("NO_COLOR=1");
    EXPECT_EQ(noColour.find("\033["), std::string::npos) << noColour;
    // The absence of escapes alone would also hold for empty output, so the warning itself must be
    // there.
    EXPECT_NE(noColour.find("warning: code that is never run"), std::string::npos) << noColour;
    EXPECT_EQ(build("--color=sometimes").status, 2);
}

}  // namespace
