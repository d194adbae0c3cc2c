// Replay files: keyboard, mouse and console input for a run, one event per line, applied
// strictly in order, each only after the one before it was consumed.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input_source.h"

namespace zev {

class Machine;

struct ReplayEvent {
    enum class Kind : uint8_t { Key, CtrlBreak, Click, Move, Shift, Wait, Shot };
    Kind kind = Kind::Key;
    uint16_t keyWord = 0;    // Key: BIOS key word
    int button = 0;          // Click: kLeftButton or kRightButton
    bool atPointer = false;  // Click: at the pointer, not at (x, y)
    int x = 0, y = 0;        // Click, Move: INT 33h position
    bool down = false;       // Shift
    uint32_t ticks = 0;      // Wait
    std::string file;        // Shot
    int line = 0;            // where the event stands in its file
};

struct ReplayScript {
    std::vector<ReplayEvent> events;  // in order; a key or type event gives one per key
    std::deque<std::string> lines;    // line events, CP866, their own queue
};

// Parses replay text (UTF-8). On a malformed line: false, and error holds
// "NAME:LINE: problem".
bool parseReplay(std::string_view text, std::string_view name, ReplayScript& out,
                 std::string& error);
// The same for a file (a pipe too); an empty file is a replay without events. False with
// the reason when it cannot be read or is longer than any replay.
bool readReplayFile(const std::string& path, ReplayScript& out, std::string& error);

// Moves replay events into the machine as they become available and are consumed.
class ReplayFeeder final : public InputSource {
  public:
    // Takes a shot event's screenshot of the machine into the file.
    using Shoot = std::function<void(const Machine& machine, const std::string& file)>;

    // Without shoot, a shot writes the screenshot and reports a failure on stderr.
    explicit ReplayFeeder(ReplayScript script, Shoot shoot = {});

    // Applies every event that is due; call after anything that may consume an event or
    // move the clock.
    void feed(Machine& machine) override;
    // The player waits for input and found none: a due screenshot event is taken here.
    void idle(Machine& machine) override;
    // Every event was taken, and no wait event still holds the clock.
    bool ranDry(uint64_t nowPit) const override {
        return next_ >= events_.size() && !outstanding_ && nowPit >= availableAt_;
    }

  private:
    // Applies one event; false when it cannot be delivered yet (a full keyboard buffer).
    bool deliver(Machine& machine, const ReplayEvent& e);
    bool consumed(const Machine& machine) const;

    std::vector<ReplayEvent> events_;
    Shoot shoot_;
    size_t next_ = 0;
    bool outstanding_ = false;  // the event before next_ was delivered and not yet consumed
    uint64_t mark_ = 0;         // consumption counter the outstanding event waits on
    uint64_t availableAt_ = 0;  // PIT time from which the next event may be delivered
};

// Plays a replay into the machine: its lines become the console's input, its events the
// machine's input source.
void attachReplay(Machine& machine, ReplayScript script, ReplayFeeder::Shoot shoot = {});

}  // namespace zev
