// The headless host: its sleep on the real clock.
#include "hosts/headless/headless_host.h"

#include <cerrno>
#include <ctime>

namespace zev {

void HeadlessHost::sleepMicros(uint64_t us) {
    timespec left{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000 * 1000)};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

}  // namespace zev
