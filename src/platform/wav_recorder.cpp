// The speaker's recording: the WAV header, the samples, the file put in its place at the end.
#include "platform/wav_recorder.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>

#include "platform/machine.h"

namespace zev {
namespace {

constexpr int kSampleRate = 44100;
constexpr uint32_t kHeaderBytes = 44;
// The RIFF sizes are 32-bit: a longer run keeps its first ~13.5 hours.
constexpr uint64_t kMaxSamples = (0xFFFFFFFFull - kHeaderBytes) / 2;

void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
    put16(p, static_cast<uint16_t>(v));
    put16(p + 2, static_cast<uint16_t>(v >> 16));
}

std::array<uint8_t, kHeaderBytes> wavHeader(uint32_t dataBytes) {
    std::array<uint8_t, kHeaderBytes> h{'R', 'I', 'F', 'F', 0,   0,   0,   0, 'W', 'A', 'V',
                                        'E', 'f', 'm', 't', ' ', 0,   0,   0, 0,   0,   0,
                                        0,   0,   0,   0,   0,   0,   0,   0, 0,   0,   0,
                                        0,   0,   0,   'd', 'a', 't', 'a', 0, 0,   0,   0};
    put32(&h[4], 36 + dataBytes);
    put32(&h[16], 16);  // fmt chunk size
    put16(&h[20], 1);   // PCM
    put16(&h[22], 1);   // mono
    put32(&h[24], kSampleRate);
    put32(&h[28], kSampleRate * 2);
    put16(&h[32], 2);   // block align
    put16(&h[34], 16);  // bits per sample
    put32(&h[40], dataBytes);
    return h;
}

}  // namespace

std::unique_ptr<WavRecorder> WavRecorder::start(const std::string& path) {
    // Beside the target, so that the rename at the end stays on one file system; "x" never
    // follows or reuses a file that is already there.
    std::string temp = path + "." + std::to_string(getpid()) + ".part";
    std::FILE* file = std::fopen(temp.c_str(), "wbx");
    if (!file) return nullptr;
    std::unique_ptr<WavRecorder> recorder(new WavRecorder(file, path, std::move(temp)));
    const auto header = wavHeader(0);
    if (std::fwrite(header.data(), 1, header.size(), file) != header.size()) return nullptr;
    return recorder;
}

WavRecorder::WavRecorder(std::FILE* file, std::string path, std::string tempPath)
    : file_(file), path_(std::move(path)), tempPath_(std::move(tempPath)), wave_(kSampleRate, 0) {}

WavRecorder::~WavRecorder() {
    discard();
}

void WavRecorder::speakerChanged(uint64_t pit, double hz) {
    if (!taking()) return;
    renderUntil(pit);
    changes_.push_back({pit, hz});
}

bool WavRecorder::taking() const {
    return file_ && !writeFailed_ && samples_ < kMaxSamples;
}

bool WavRecorder::finish(uint64_t pit) {
    if (!file_) return false;
    renderUntil(pit);
    const auto header = wavHeader(static_cast<uint32_t>(samples_ * 2));
    bool ok = !writeFailed_ && std::fseek(file_, 0, SEEK_SET) == 0 &&
              std::fwrite(header.data(), 1, header.size(), file_) == header.size() &&
              std::fflush(file_) == 0;
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    ok = ok && std::rename(tempPath_.c_str(), path_.c_str()) == 0;
    if (!ok) std::remove(tempPath_.c_str());
    return ok;
}

void WavRecorder::machineShutsDown(Machine& machine) {
    if (!finish(machine.clock.now()))
        std::fprintf(stderr, "zevp: cannot write %s\n", path_.c_str());
}

void WavRecorder::discard() {
    if (!file_) return;
    std::fclose(file_);
    file_ = nullptr;
    std::remove(tempPath_.c_str());
}

void WavRecorder::renderUntil(uint64_t pit) {
    if (!taking()) return;
    // Every sample before pit takes the state before it.
    uint64_t left = std::min(wave_.samplesBefore(pit), kMaxSamples - samples_);
    std::array<int16_t, 4096> buf;
    while (left > 0 && !writeFailed_) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(buf.size(), left));
        wave_.render(buf.data(), n, changes_);
        static_assert(std::endian::native == std::endian::little, "samples are written as is");
        writeFailed_ = std::fwrite(buf.data(), sizeof buf[0], n, file_) != n;
        samples_ += n;
        left -= n;
    }
}

}  // namespace zev
