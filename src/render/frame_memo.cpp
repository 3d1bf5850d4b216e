/*
 * Hashes a frame's starting state and keeps frames in a ring of slots. A caller searches with the
 * key first and, on a miss, fills the slot that keep hands out.
 */
#include "render/frame_memo.hpp"

#include "base/hot_path.hpp"

namespace ruk {

namespace {

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h;
}

}  // namespace

RUK_HOT std::uint64_t FrameMemo::keyOf(const TerminalState& from, BlinkPhase phase, std::bitset<kRows> rows) {
  std::uint64_t h = rows.to_ullong();
  h = mix(h, static_cast<std::uint64_t>(phase));
  // The + 1 turns a pen colour of -1 into 0, so that it stays within its own bits.
  h = mix(h, static_cast<std::uint64_t>(from.pen.fg + 1) | static_cast<std::uint64_t>(from.pen.bg + 1) << 8 |
                 static_cast<std::uint64_t>(from.pen.blink) << 16 | static_cast<std::uint64_t>(from.alternate) << 17);
  h = mix(h, static_cast<std::uint64_t>(from.place.row) | static_cast<std::uint64_t>(from.place.col) << 16 |
                 static_cast<std::uint64_t>(from.place.known) << 32 | static_cast<std::uint64_t>(from.place.pendingWrap) << 33);
  return h;
}

// The slot still holds its previous frame: drawChanged copies out the rows shown from it before
// overwriting them.
FrameMemo::Frame& FrameMemo::keep(std::uint64_t key) {
  std::size_t at = next_;
  if (kept_ < kFrames) {
    at = kept_++;
  } else {
    next_ = (next_ + 1) % kFrames;  // the oldest gives way
  }
  keys_[at] = key;
  return frames_[at];
}

// Pointers into kept rows end here, so Renderer::invalidate points shown_ elsewhere first.
void FrameMemo::clear() {
  for (std::size_t i = 0; i < kept_; ++i) frames_[i] = Frame{};
  kept_ = 0;
  next_ = 0;
}

}  // namespace ruk
