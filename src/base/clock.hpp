#pragma once
// Time sources: a steady clock for rests and pacing, and local time of day for the timer.

#include <chrono>

namespace ruk {

using Duration = std::chrono::nanoseconds;

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic time since an arbitrary start.
  virtual Duration now() = 0;
  // Local time since midnight, in seconds.
  virtual double secondsSinceMidnight() = 0;
};

}  // namespace ruk
