// The speaker's recording, fixed sample by sample for a short sequence of every kind of change
// the player makes: its bytes must not move when the code that writes them does.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "platform/machine.h"
#include "test_files.h"

namespace zev {
namespace {

// The samples as runs, "VALUE*COUNT" each, separated by spaces.
std::string runsOf(const std::vector<uint8_t>& bytes) {
    std::string runs;
    size_t i = 44;
    while (i + 1 < bytes.size()) {
        const auto value = static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8);
        size_t count = 0;
        while (i + 1 < bytes.size() &&
               static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8) == value) {
            ++count;
            i += 2;
        }
        runs += (runs.empty() ? "" : " ") + std::to_string(value) + "*" + std::to_string(count);
    }
    return runs;
}

std::string hexOf(const std::vector<uint8_t>& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t b : bytes) hex += {kDigits[b >> 4], kDigits[b & 15]};
    return hex;
}

TEST(SpeakerRecording, ASequenceOfChangesGivesTheseSamples) {
    test::TempDir dir;
    HeadlessHost host;
    MachineConfig config;
    config.wavPath = (dir.path / "run.wav").string();
    std::vector<uint8_t> bytes;
    {
        Machine pc(config, host, nullptr);
        pc.waitMillis(2);
        pc.beep(1000, 5);
        pc.waitMillis(1);
        pc.speaker.toneOn(3000);
        pc.waitMillis(2);
        pc.speaker.toneOn(440);  // a new frequency while the tone sounds
        pc.waitMillis(3);
        pc.out(0x61, pc.in(0x61) & ~3);  // a silence of no length
        pc.out(0x61, pc.in(0x61) | 3);
        pc.waitMillis(2);
        pc.out(0x61, pc.in(0x61) & ~3);
        pc.waitMillis(1);
        pc.out(0x61, pc.in(0x61) | 3);  // the same divisor after a silence
        pc.waitMillis(2);
        pc.speaker.toneOn(5);  // the lowest the timer can make
        pc.waitMillis(3);
        pc.speaker.toneOn(2000000);  // far above the sample rate
        pc.waitMillis(1);
        pc.speaker.toneOff();
        pc.clock.advanceTo(pc.clock.now() + 27);  // less than a sample
        pc.waitMillis(1);
        pc.shutdown();
        bytes = test::readBytes(config.wavPath);
    }
    // RIFF, 36 + data bytes, WAVE, fmt of 16 bytes: PCM, mono, 44100 Hz, 88200 bytes a
    // second, 2 bytes a sample of 16 bits; data of 2032 bytes.
    const std::string header =
        "524946461408000057415645666d7420100000000100010044ac0000885801000200100064617461f0070000";
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_EQ(hexOf({bytes.begin(), bytes.begin() + 44}), header);
    EXPECT_EQ(runsOf(bytes),
              "0*89 8000*23 -8000*22 8000*22 -8000*22 8000*22 -8000*22 8000*22 -8000*22 8000*22 "
              "-8000*21 0*44 "
              "8000*8 -8000*7 8000*8 -8000*7 8000*7 -8000*8 8000*7 -8000*7 8000*8 -8000*7 8000*7 "
              "-8000*8 8000*50 -8000*50 8000*50 -8000*50 8000*20 0*44 "
              "8000*51 -8000*172 "
              "8000*9 -8000*8 8000*9 -8000*9 8000*7 0*45");
}

}  // namespace
}  // namespace zev
