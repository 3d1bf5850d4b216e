// Steady time and the time of day in the browser: its own local time.

#include <emscripten.h>

#include "base/hot_path.hpp"
#include "platform/platform.hpp"

namespace ruk {

RUK_HOT Duration SystemClock::now() {
  return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch());
}

double SystemClock::secondsSinceMidnight() {
  return EM_ASM_DOUBLE({
    const d = new Date();
    return d.getHours() * 3600 + d.getMinutes() * 60 + d.getSeconds() + d.getMilliseconds() / 1000;
  });
}

}  // namespace ruk
