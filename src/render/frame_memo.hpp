#pragma once
// Frames planned before, with the bytes they sent. An animation comes round again (the logo's
// colour cycle, a blink): such a frame goes out as it was planned the first time, without
// planning it again. A frame is the same when the terminal stands in the same state and the same
// rows must come to the same looks from the same changed cells: the planner, which reads nothing
// else, would send the same bytes.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "render/row_sweep.hpp"
#include "render/sequence_encoder.hpp"

namespace ruk {

class FrameMemo {
 public:
  // Frames of at most this many rows are kept: an animation's frames change a few rows, and a
  // redraw seldom comes twice the same.
  static constexpr std::size_t kMaxRows = 6;

  struct Sent {
    std::string bytes;
    TerminalState after;
  };

  // What the frame of `rows` sent from `from`, where it was kept; else null.
  const Sent* find(const TerminalState& from, const std::vector<RowChange>& rows) const;
  void keep(const TerminalState& from, const std::vector<RowChange>& rows, std::string_view bytes,
            const TerminalState& after);
  // The terminal's place in the window or what it shows changed: the bytes kept no longer fit.
  void clear();

 private:
  // Room for the logo's whole cycle (26 passes) and a blink beside it.
  static constexpr std::size_t kFrames = 32;
  struct Frame {
    TerminalState from;
    std::vector<RowChange> rows;
    Sent sent;
  };
  std::array<Frame, kFrames> frames_{};
  std::size_t kept_ = 0;  // frames in use
  std::size_t next_ = 0;  // the one the next frame replaces, once all are in use
};

}  // namespace ruk
