/*
 * Advances a 24-bit state for each number and reseeds its upper 16 bits from a double.
 */
#include "console/random.hpp"

#include <cstring>

namespace ruk {

namespace {
constexpr std::uint32_t kMultiplier = 16598013;
constexpr std::uint32_t kIncrement = 12820163;
constexpr std::uint32_t kMask = 0xFFFFFF;
constexpr float kScale = 16777216.0f;
}  // namespace

float Random::rnd() {
  state_ = static_cast<std::uint32_t>((static_cast<std::uint64_t>(state_) * kMultiplier + kIncrement) & kMask);
  return static_cast<float>(state_) / kScale;
}

void Random::randomize(double x) {
  // memcpy rather than std::bit_cast, which emscripten's C++ library lacks.
  std::uint64_t bits = 0;
  static_assert(sizeof bits == sizeof x);
  std::memcpy(&bits, &x, sizeof bits);
  const auto seed = static_cast<std::uint32_t>(((bits >> 48) ^ (bits >> 32)) & 0xFFFF);
  // The low byte survives, so the same x can start different sequences. From the start state, x =
  // 1.0 gives seed 0x3FF0 and state 0x3FF000.
  state_ = (seed << 8) | (state_ & 0xFF);
}

}  // namespace ruk
