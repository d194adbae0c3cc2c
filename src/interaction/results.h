// The run's results, recorded beside the emulated machine for the host: how the run ended,
// every answer with the tests that judged it, the score the task set declares, the time
// spent. Recording shows nothing: no screen, console or stdout output comes of it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "format/score_header.h"

namespace zev {

struct Player;

enum class Outcome : uint8_t { Running, Completed, Incomplete, FailedError };

// One test statement that judged an answer.
struct Judgement {
    std::string statement;  // "test", "nctest", "tgroup" or "nctgroup"
    int matched = 0;        // the 1-based definition that matched; 0 for none
    int32_t result = 0;     // what the test stored: 0 matched, else the first wrong position
};

struct AnswerRecord {
    std::string block;         // the script block's name, UTF-8
    int ask = 0;               // the ask statement's place among the block's asks, 1-based
    uint32_t offset = 0;       // the ask keyword's offset in the block
    std::string response;      // UTF-8, as typed or clicked
    uint8_t finishingKey = 0;  // exitKey: 9 time out, 10 length reached, else the key
    uint64_t atMs = 0;         // the player's clock when the answer was given
    uint64_t durationMs = 0;   // from the ask's start to the answer
    std::vector<Judgement> tests;
};

struct RunResults {
    Outcome outcome = Outcome::Running;
    int errorNumber = 0;  // failed-error only
    std::string message;  // the player's final message, UTF-8
    std::vector<AnswerRecord> answers;
    std::optional<ScoreDeclaration> declared;  // the variable's name in CP866
    std::optional<int32_t> score;              // the variable's value at the end
    std::vector<std::string> warnings;         // UTF-8, for stderr or the page's panel
    uint64_t timeMs = 0;

    // Hosts that report as the run goes: an answer recorded or judged (its index), the end.
    std::function<void(const RunResults&, size_t)> onAnswer;
    std::function<void(const RunResults&)> onEnd;

    bool passed() const { return score && declared && declared->pass && *score >= *declared->pass; }
};

// The hooks of the player; each does nothing when the run records no results.
void noteScoreDeclaration(Player& p);
void recordAnswer(Player& p, uint32_t askOffset, uint64_t startPit, const char* answerCp866);
void recordJudgement(Player& p, const char* answerCp866, bool group, bool noCase);
void recordEnd(Player& p, const char* message, int16_t code, const char* extra);
// An end without a fatal message: the container that does not open, a first task that no
// script block names, an internal error of the player. The message says which.
void recordFailure(Player& p, const std::string& message);

const char* outcomeName(Outcome outcome);
// The record as JSON (UTF-8), for the results file and the page.
std::string resultsJson(const RunResults& results, const std::string& taskSet);
// One answer as the record's answers list holds it.
std::string answerJson(const AnswerRecord& answer);
// Writes the JSON through a temporary file renamed over path; false with the reason.
bool writeResultsFile(const std::string& path, const std::string& json, std::string& error);
// Whether the folder of path takes the temporary file (checked before a run; nothing stays).
bool resultsFileWritable(const std::string& path, std::string& error);

}  // namespace zev
