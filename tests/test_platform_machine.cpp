/*
 * Runs the whole Machine on a headless host and checks that its parts are wired together: waits
 * drive the clock, port writes reach the speaker and the video, and a mode change reaches the
 * mouse. Most tests use the virtual clock, so exact times can be compared; the one on the real
 * clock checks lower bounds only. Shutdown is tested for the files it writes and for the messages
 * it prints when it cannot write them.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "hosts/headless/headless_host.h"
#include "platform/machine.h"
#include "test_files.h"

namespace zev {
namespace {

namespace fs = std::filesystem;

// The clock counts PIT units, 65536 to a tick. Each wait goes to the next boundary and not a full
// period on: from 17046 the next tick is at 65536, not at 82582. A beep takes its own length of
// time and leaves the speaker silent.
TEST(PlatformMachine, VirtualWaitsMoveTheClockExactly) {
    HeadlessHost host;
    Machine machine(MachineConfig{}, host, nullptr);
    machine.wait(WaitKind::Retrace);
    EXPECT_EQ(machine.clock.now(), 17046u);
    machine.wait(WaitKind::NextTick);
    EXPECT_EQ(machine.clock.now(), 65536u);
    machine.waitMillis(1000);
    EXPECT_EQ(machine.clock.now(), 65536u + kPitHz);
    machine.beep(1000, 10);
    EXPECT_EQ(machine.clock.now(), 65536u + kPitHz + Clock::millisToPit(10));
    EXPECT_FALSE(machine.speaker.sounding());
}

TEST(PlatformMachine, ConfigReachesTheModules) {
    HeadlessHost host;
    MachineConfig config;
    config.memoryLimit = 600000;
    config.mousePresent = false;
    Machine machine(config, host, nullptr);
    EXPECT_EQ(machine.memory.freeBytes(), 600000u);
    EXPECT_EQ(machine.mouse.reset(), 0);
    EXPECT_EQ(machine.clock.mode(), ClockMode::Virtual);
}

TEST(PlatformMachine, PortsReachSpeakerAndHercules) {
    HeadlessHost host;
    Machine machine(MachineConfig{}, host, nullptr);
    machine.speaker.toneOn(440);
    EXPECT_EQ(machine.in(0x61) & 3, 3);
    // Bits 0 and 1 of port 61h connect the timer to the speaker. Clearing just these two silences
    // the tone and writes the other bits back as they were read.
    machine.out(0x61, machine.in(0x61) & ~3);
    EXPECT_FALSE(machine.speaker.sounding());
    machine.out(0x3B8, 0x0A);
    // Port 3B4h selects a CRTC register and 3B5h then carries its value, so the index has to be
    // written first.
    machine.out(0x3B4, 6);
    machine.out(0x3B5, 0x57);
    EXPECT_EQ(machine.video.hercules.modeControl, 0x0A);
    EXPECT_EQ(machine.in(0x3B5), 0x57);
    // A port that no module answers reads as all ones.
    EXPECT_EQ(machine.in(0x1234), 0xFF);
}

TEST(PlatformMachine, TheMouseFollowsTheVideoMode) {
    HeadlessHost host;
    Machine machine(MachineConfig{}, host, nullptr);
    machine.mouse.reset();
    machine.video.setMode(0x12);
    machine.mouse.setYLimits(0, 475);
    machine.mouse.setPosition(0, 479);
    EXPECT_EQ(machine.mouse.position().y, 475);
    machine.video.setMode(0x03);
    // No new position was set: the mode change itself brought the pointer from row 475 into the
    // 200 rows of text mode.
    EXPECT_EQ(machine.mouse.position().y, 199);
    machine.video.setModeByte(6);
    machine.mouse.setPosition(0, 400);
    // The Hercules mark gives 348 rows, so 400 ends at 347. The clamp to 199 in text mode has not
    // stayed behind as a limit.
    EXPECT_EQ(machine.mouse.position().y, 347);
}

TEST(PlatformMachine, ShutdownWritesTheRecordingOfTheRun) {
    fs::path dir = fs::temp_directory_path() / ("zev_machine_" + std::to_string(getpid()));
    fs::create_directories(dir);
    HeadlessHost host;
    MachineConfig config;
    config.wavPath = (dir / "run.wav").string();
    {
        Machine machine(config, host, nullptr);
        EXPECT_EQ(machine.startupError(), "");
        machine.beep(1000, 100);
        machine.waitMillis(100);
        machine.shutdown();
        // A 44-byte WAV header, then 16-bit samples: 100 ms of tone and 100 ms of silence at 44100
        // Hz make 8820 samples of two bytes. The size is checked before the destructor runs, so
        // shutdown alone must have finished the file.
        EXPECT_EQ(fs::file_size(config.wavPath), 44u + 2 * 8820);
    }
    fs::remove_all(dir);

    // A machine that could not start leaves no final screen behind either.
    fs::create_directories(dir);
    config.wavPath = (dir / "no" / "such" / "dir.wav").string();
    config.screenshotPath = (dir / "end.png").string();
    {
        Machine broken(config, host, nullptr);
        EXPECT_EQ(broken.startupError(), "cannot write " + config.wavPath);
    }
    // Checked after the inner scope, so that the destructor has also had its chance to write
    // end.png.
    EXPECT_TRUE(fs::is_empty(dir));
    fs::remove_all(dir);
}

TEST(PlatformMachine, ShutdownSaysWhatCouldNotBeWrittenRecordingFirst) {
    test::TempDir dir;
    HeadlessHost host;
    MachineConfig config;
    config.wavPath = dir.path.string();  // a folder: the recording cannot take its place
    config.screenshotPath = (dir.path / "no" / "end.png").string();
    Machine machine(config, host, nullptr);
    ASSERT_EQ(machine.startupError(), "");
    machine.beep(440, 10);
    testing::internal::CaptureStderr();
    machine.shutdown();
    machine.shutdown();  // once only
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string wav = "zevp: cannot write " + config.wavPath + "\n";
    const std::string png = "zevp: cannot write screenshot " + config.screenshotPath + ": ";
    EXPECT_EQ(err.substr(0, wav.size()), wav) << err;
    // The screenshot message starts exactly where the recording's ends, which proves both the
    // order and that nothing is printed between them.
    EXPECT_EQ(err.find(png), wav.size()) << err;
    EXPECT_NE(err.find("(exit status unchanged)\n"), std::string::npos) << err;
    EXPECT_EQ(err.find(png, wav.size() + 1), std::string::npos) << err;
    EXPECT_TRUE(fs::is_directory(config.wavPath));
    // The folder is still empty, so the failed recording left no partial file in it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator{}), 0);
}

TEST(PlatformMachine, RealWaitsSleepUntilTheirTimeComes) {
    HeadlessHost host;
    MachineConfig config;
    config.clock = ClockMode::Real;
    Machine machine(config, host, nullptr);
    auto start = std::chrono::steady_clock::now();
    machine.waitMillis(20);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    EXPECT_GE(machine.clock.now(), Clock::millisToPit(20));
    // A pass that finds nothing sleeps until the next tick, not a spin of many short passes.
    const uint32_t tick = machine.clock.ticks();
    machine.wait(WaitKind::NextTick);
    EXPECT_GE(machine.clock.ticks(), tick + 1);
    uint64_t before = machine.clock.now();
    machine.wait(WaitKind::Retrace);
    // Both sides are whole retrace counts. The wait may be very short if a retrace was near, so
    // the test asks for a crossed boundary and not for a length of time.
    EXPECT_GE(machine.clock.now() * kRetracesPerSecond / kPitHz,
              before * kRetracesPerSecond / kPitHz + 1);  // reached the next retrace
}

}  // namespace
}  // namespace zev
