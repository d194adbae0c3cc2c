// The speaker on the host's sound device (SDL audio): tone changes come from the player's
// thread stamped on the machine's clock and are played a fixed delay later by the device's
// callback, so each lands on its own sample and a tune's steps join without gaps.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "platform/speaker.h"
#include "platform/square_wave.h"

namespace zev {

class AudioOut final : public SpeakerListener {
  public:
    // Opens the default output device (the SDL audio subsystem must be up); null with the
    // problem in error.
    static std::unique_ptr<AudioOut> open(std::string& error);
    ~AudioOut() override;
    AudioOut(const AudioOut&) = delete;
    AudioOut& operator=(const AudioOut&) = delete;

    // Starts playing; pitNow is the machine's real clock at this moment.
    void start(uint64_t pitNow);
    void speakerChanged(uint64_t pit, double hz) override;
    // The device went away: it is closed and the speaker is silent from now on.
    bool handleRemoval(SDL_AudioDeviceID device);

  private:
    AudioOut();
    static void callback(void* self, Uint8* stream, int len);
    void fill(int16_t* out, size_t n);
    uint64_t pitNow() const;
    void close();

    SDL_AudioDeviceID device_ = 0;
    std::mutex mutex_;                // guards pending_ and the clock anchor
    std::deque<ToneChange> pending_;  // from the player, not yet seen by the callback
    uint64_t anchorPit_ = 0;
    std::chrono::steady_clock::time_point anchorTime_;
    // The callback's own.
    SquareWave wave_;
    std::deque<ToneChange> queue_;
    bool synced_ = false;  // the wave's samples stand on the machine's clock
};

}  // namespace zev
