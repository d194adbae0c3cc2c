#include "hosts/window/audio_out.h"

#include "platform/clock.h"

namespace zev {
namespace {

constexpr int kSampleRate = 44100;
constexpr Uint16 kBlockSamples = 512;
// A change is heard this long after it happened: more than a block, so that it falls inside
// a block that has not been rendered yet.
constexpr uint64_t kDelayPit = kPitHz * 3 * kBlockSamples / kSampleRate;
// Further apart than this, the device's clock and the machine's are brought together again.
constexpr uint64_t kResyncPit = kPitHz / 10;
constexpr size_t kMaxPending = 4096;
// A tone's level rises and falls over a millisecond, so that its edges do not click.
constexpr double kEdgeSeconds = 0.001;

}  // namespace

std::unique_ptr<AudioOut> AudioOut::open(std::string& error) {
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kBlockSamples;
    want.callback = &AudioOut::callback;
    std::unique_ptr<AudioOut> out(new AudioOut());
    want.userdata = out.get();
    SDL_AudioSpec have{};
    // The device may want another rate; format and channels are converted by SDL. It opens
    // paused, so the wave can still be set up for the rate it took.
    out->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (out->device_ == 0) {
        error = SDL_GetError();
        return nullptr;
    }
    out->wave_ = SquareWave(have.freq, kEdgeSeconds);
    return out;
}

AudioOut::AudioOut() : wave_(kSampleRate, kEdgeSeconds) {}

AudioOut::~AudioOut() {
    close();
}

void AudioOut::close() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);  // waits for a running callback
    device_ = 0;
}

void AudioOut::start(uint64_t pitNow) {
    {
        std::lock_guard lock(mutex_);
        anchorPit_ = pitNow;
        anchorTime_ = std::chrono::steady_clock::now();
    }
    SDL_PauseAudioDevice(device_, 0);
}

void AudioOut::speakerChanged(uint64_t pit, double hz) {
    std::lock_guard lock(mutex_);
    if (device_ == 0) return;
    // A device that stopped asking for samples must not make the queue grow without end.
    if (pending_.size() >= kMaxPending) pending_.pop_front();
    pending_.push_back({pit, hz});
}

bool AudioOut::handleRemoval(SDL_AudioDeviceID device) {
    if (device != device_ || device_ == 0) return false;
    close();
    std::lock_guard lock(mutex_);
    pending_.clear();
    return true;
}

uint64_t AudioOut::pitNow() const {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - anchorTime_)
                        .count();
    return anchorPit_ + static_cast<uint64_t>(us) * kPitHz / 1000000;
}

void AudioOut::callback(void* self, Uint8* stream, int len) {
    static_cast<AudioOut*>(self)->fill(reinterpret_cast<int16_t*>(stream),
                                       static_cast<size_t>(len) / sizeof(int16_t));
}

void AudioOut::fill(int16_t* out, size_t n) {
    uint64_t now;
    {
        std::lock_guard lock(mutex_);
        now = pitNow();
        queue_.insert(queue_.end(), pending_.begin(), pending_.end());
        pending_.clear();
    }
    const uint64_t ideal = now > kDelayPit ? now - kDelayPit : 0;
    const uint64_t at = wave_.nextSampleTime();
    const uint64_t drift = at > ideal ? at - ideal : ideal - at;
    if (!synced_ || drift > kResyncPit) {
        wave_.startAt(ideal);
        synced_ = true;
    }
    wave_.render(out, n, queue_);
}

}  // namespace zev
