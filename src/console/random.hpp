#pragma once
// The game's random numbers: a 24-bit linear congruential generator, reseeded from the clock.

#include <cstdint>

namespace ruk {

class Random {
 public:
  static constexpr std::uint32_t kStartState = 327680;

  // Next value, 0 ≤ r < 1; exactly representable as a float (24 bits).
  float rnd();
  // Bits 8–23 of the state become bits 48–63 XOR bits 32–47 of x as an IEEE double.
  void randomize(double x);

  std::uint32_t state() const { return state_; }
  void setState(std::uint32_t state) { state_ = state & 0xFFFFFFu; }

 private:
  std::uint32_t state_ = kStartState;
};

}  // namespace ruk
