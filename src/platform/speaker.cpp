#include "platform/speaker.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/clock.h"

namespace zev {
namespace {

constexpr uint64_t kSampleRate = 44100;
constexpr int16_t kAmplitude = 8000;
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

uint16_t divisorFor(uint32_t hz) {
    // Below 19 Hz the divisor would not fit the PIT's 16 bits: the lowest tone it can make.
    if (hz < 19) return 0xFFFF;
    uint32_t d = static_cast<uint32_t>(kPitHz / hz);
    return static_cast<uint16_t>(d ? d : 1);
}

}  // namespace

Speaker::~Speaker() {
    discardRecording();
}

void Speaker::toneOn(uint32_t hz) {
    // A tone of 0 Hz cannot be programmed (the divisor would divide by zero): silence.
    if (hz == 0) {
        toneOff();
        return;
    }
    renderUntil(clock_.now());
    divisor_ = divisorFor(hz);
    port61_ |= 3;
    tell();
}

void Speaker::toneOff() {
    setPort61(port61_ & ~3);
}

void Speaker::setPort61(uint8_t value) {
    renderUntil(clock_.now());
    port61_ = value;
    tell();
}

void Speaker::tell() {
    if (listener_) listener_->speakerChanged(clock_.now(), sounding() ? frequency() : 0.0);
}

double Speaker::frequency() const {
    return divisor_ ? static_cast<double>(kPitHz) / divisor_ : 0.0;
}

bool Speaker::startRecording(const std::string& path) {
    discardRecording();
    // Beside the target, so that the rename at the end stays on one file system; "x" never
    // follows or reuses a file that is already there.
    std::string temp = path + "." + std::to_string(getpid()) + ".part";
    wav_ = std::fopen(temp.c_str(), "wbx");
    if (!wav_) return false;
    wavPath_ = path;
    tempPath_ = temp;
    renderedSamples_ = 0;
    auto header = wavHeader(0);
    writeFailed_ = std::fwrite(header.data(), 1, header.size(), wav_) != header.size();
    return !writeFailed_;
}

bool Speaker::finishRecording() {
    if (!wav_) return false;
    renderUntil(clock_.now());
    auto header = wavHeader(static_cast<uint32_t>(renderedSamples_ * 2));
    bool ok = !writeFailed_ && std::fseek(wav_, 0, SEEK_SET) == 0 &&
              std::fwrite(header.data(), 1, header.size(), wav_) == header.size() &&
              std::fflush(wav_) == 0;
    ok = std::fclose(wav_) == 0 && ok;
    wav_ = nullptr;
    ok = ok && std::rename(tempPath_.c_str(), wavPath_.c_str()) == 0;
    if (!ok) std::remove(tempPath_.c_str());
    tempPath_.clear();
    return ok;
}

void Speaker::discardRecording() {
    if (!wav_) return;
    std::fclose(wav_);
    wav_ = nullptr;
    std::remove(tempPath_.c_str());
    tempPath_.clear();
}

void Speaker::renderUntil(uint64_t pit) {
    if (!wav_ || writeFailed_) return;
    // Sample k stands at k / 44100 s; every sample before pit takes the state before it.
    uint64_t target = std::min((pit * kSampleRate + kPitHz - 1) / kPitHz, kMaxSamples);
    if (target <= renderedSamples_) return;
    bool on = sounding();
    if (on && !wasSounding_) phase_ = 0;  // a tone starts on a rising edge
    wasSounding_ = on;
    double step = frequency() / kSampleRate;
    std::array<int16_t, 4096> buf;
    while (renderedSamples_ < target && !writeFailed_) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(buf.size(), target - renderedSamples_));
        if (!on) std::fill_n(buf.begin(), n, int16_t{0});
        for (size_t i = 0; on && i < n; ++i) {
            buf[i] = phase_ < 0.5 ? kAmplitude : -kAmplitude;
            phase_ += step;
            phase_ -= std::floor(phase_);
        }
        static_assert(std::endian::native == std::endian::little, "samples are written as is");
        writeFailed_ = std::fwrite(buf.data(), sizeof buf[0], n, wav_) != n;
        renderedSamples_ += n;
    }
}

}  // namespace zev
