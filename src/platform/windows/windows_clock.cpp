// Steady time and the time of day on Windows.

#include <windows.h>

#include "base/hot_path.hpp"
#include "platform/platform.hpp"

namespace ruk {

RUK_HOT Duration SystemClock::now() {
  return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch());
}

double SystemClock::secondsSinceMidnight() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  return local.wHour * 3600.0 + local.wMinute * 60.0 + local.wSecond + local.wMilliseconds / 1000.0;
}

}  // namespace ruk
