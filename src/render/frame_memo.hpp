#pragma once
// Frames planned before, with the bytes they sent. An animation comes round again (the logo's
// colour cycle, a blink): such a frame goes out as it was planned the first time, without
// planning it again, or even looking at its cells one by one. A frame is the same when the
// terminal stands in the same state, the same screen rows changed into the same cells, and the
// terminal showed the same looks in them before: the planner, which reads nothing else (but
// where the screen's blank end begins, which the renderer checks), would send the same bytes.

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "render/cell_look.hpp"
#include "render/sequence_encoder.hpp"
#include "screen/screen.hpp"

namespace ruk {

// The run of equal looks that ends a row: from its first column, in the look of column 80.
struct RowEnd {
  int from = 1;
  CellLook look{};
  bool operator==(const RowEnd&) const = default;
};

class FrameMemo {
 public:
  // Frames of at most this many changed rows are kept: an animation's frames change a few rows,
  // and a redraw seldom comes twice the same.
  static constexpr std::size_t kMaxRows = 6;

  struct Row {
    int row = 1;
    std::array<Cell, kCols> cells{};         // what the screen came to hold
    std::array<CellLook, kCols> before{};    // what the terminal showed
    std::array<CellLook, kCols> after{};     // what it shows since
    RowEnd end;
    bool blinking = false;
  };
  struct Frame {
    TerminalState from;
    BlinkPhase phase = BlinkPhase::Shown;
    std::bitset<kRows> rows;
    int tail = 0;  // the first cell of the screen's blank end the plan was made for
    std::vector<Row> changed;  // top to bottom
    std::string bytes;
    TerminalState after;
  };

  // The kept frames with `key` that `matches` accepts: the first of them, else null.
  template <typename Match>
  const Frame* find(std::uint64_t key, Match&& matches) const {
    for (std::size_t i = 0; i < kept_; ++i) {
      if (keys_[i] == key && matches(frames_[i])) return &frames_[i];
    }
    return nullptr;
  }
  // A frame to fill in under `key`, in place of the oldest once all are in use.
  Frame& keep(std::uint64_t key);
  // The terminal's place in the window or what it shows changed: the bytes kept no longer fit.
  void clear();

  // What find looks for: the terminal's state, the blink phase and the rows that changed.
  static std::uint64_t keyOf(const TerminalState& from, BlinkPhase phase, std::bitset<kRows> rows);

 private:
  // Room for the logo's whole cycle (26 passes) and a blink beside it.
  static constexpr std::size_t kFrames = 32;
  std::array<std::uint64_t, kFrames> keys_{};  // apart from the frames, so that a search reads little
  std::array<Frame, kFrames> frames_{};
  std::size_t kept_ = 0;  // frames in use
  std::size_t next_ = 0;  // the one the next frame replaces, once all are in use
};

}  // namespace ruk
