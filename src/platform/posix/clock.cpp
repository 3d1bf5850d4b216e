// Steady time and the time of day on POSIX systems.

#include "platform/platform.hpp"

#include <ctime>

#include "base/hot_path.hpp"

namespace ruk {

// Asked straight from the system: a rest's wake reads it first, with every cache cold, when
// each library it passes through on the way costs a microsecond or more.
RUK_HOT Duration SystemClock::now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

double SystemClock::secondsSinceMidnight() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace ruk
