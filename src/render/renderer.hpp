#pragma once
// Turns the screen model into terminal bytes: only the cells whose look changed.
//
// How a frame is planned:
//  1. A clear of the screen goes out as one erase, in the background most blanks want; in a
//     larger window it takes the black around the screen along where the terminal keeps it.
//  2. Only rows the screen changed (or whose blinking cells the phase turned) are taken. A frame
//     planned before from the same state with the same changes (an animation come round again)
//     goes out as it did then (frame_memo.hpp), before any row is looked at cell by cell.
//  3. Otherwise each row's changed cells are those whose look differs from what the terminal
//     shows, and each changed row is drawn in one sweep from left to right, the cheapest of all
//     such sweeps from the state the rows before it left (row_sweep.hpp): moves from the move
//     planner, pen changes from the pen planner, runs of blanks as erases.
//  4. The rows go in the cheapest of a few orders: down the screen, grouped by colour the pen's
//     first, each time the row whose sweep costs least, and what those sweeps join up into.
//     The pen and the cursor a frame leaves are where the next frame's plan starts.
//  5. Every byte goes through one encoder (sequence_encoder.hpp), which also prices each choice
//     on a copy that only counts, so a plan's price is what it sends.

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "render/cell_look.hpp"
#include "render/frame_memo.hpp"
#include "render/row_sweep.hpp"
#include "render/screen_placement.hpp"
#include "render/sequence_encoder.hpp"
#include "screen/screen.hpp"
#include "terminal/cursor_style.hpp"
#include "terminal/terminal_profile.hpp"
#include "terminal/vga_colors.hpp"

namespace ruk {

struct FramePlan;
class SweepCache;

struct CursorState {
  int row = 1;  // 1–25
  int col = 1;  // 1–80 (the model's column 81 shows at 80)
  bool visible = false;
  // A VGA-like underline cursor in this VGA colour (0–15) where the terminal can draw one;
  // -1 for the terminal's own cursor.
  int underlineColor = -1;
  bool operator==(const CursorState&) const = default;
};

class Renderer {
 public:
  explicit Renderer(const TerminalProfile& profile);
  ~Renderer();
  Renderer(const Renderer&) = delete;  // its encoder points at its profile
  Renderer& operator=(const Renderer&) = delete;

  // The bytes that bring the terminal from what it shows to `screen` and `cursor`, blinking
  // cells drawn as `phase` says. Empty when nothing changed. They stand until the next present.
  const std::string& present(const Screen& screen, const CursorState& cursor, BlinkPhase phase);
  // Forget what the terminal shows (resize, resume, start): the next present redraws all.
  void invalidate();
  // The terminal has the cursor hidden now (it hid it itself): no frame need hide it again.
  void noteCursorHidden() { cursorShown_ = Visibility::Hidden; }
  // Where the screen stands in the window. A new place redraws everything, the black around
  // the screen included.
  void setPlacement(const ScreenPlacement& placement);
  // True when some cell's blinking can be seen: the console then keeps the blink clock running.
  // Looks only at rows that changed since it last looked.
  bool showsBlink(const Screen& screen);
  // Where the bytes of a present go that it cannot hold: those of a full redraw of a large
  // window go out as they are made. Without it a present holds them all.
  void spillTo(std::function<void(std::string_view)> spill) { spill_ = std::move(spill); }
  // What the cursor looks like, and what a way out must put back of it.
  const CursorStyler& cursorStyle() const { return cursorStyle_; }

 private:
  enum class Visibility { Unknown, Shown, Hidden };
  struct RowChanges;

  std::vector<std::size_t> byColour(const std::vector<RowChange>& rows) const;
  // Plans that reach `bound` bytes are given up (their price INT_MAX).
  FramePlan planInOrder(const std::vector<RowChange>& rows, const std::vector<std::size_t>& order,
                        SweepCache& cache, int bound) const;
  FramePlan planGreedily(const std::vector<RowChange>& rows, SweepCache& cache, int bound) const;

  // The rows the screen changed since the last present, and those whose blinking cells the
  // phase turned.
  std::bitset<kRows> changedRows(const Screen& screen, bool phaseTurned);
  // What each row looked at must come to show.
  void lookAt(const Screen& screen, BlinkPhase phase);
  void drawChanged(const Screen& screen, BlinkPhase phase, std::bitset<kRows> rows);
  bool sameFrame(const FrameMemo::Frame& frame, const Screen& screen, const TerminalState& from, BlinkPhase phase,
                 std::bitset<kRows> rows) const;
  void drawLooked(const Screen& screen, FrameMemo::Frame* frame);
  void eraseScreen();
  void eraseInWindow(int bg);
  void paintSurround();
  // The background an erase leaves: the one most blanks want where the terminal erases in the
  // pen's background, else -1 for its own.
  int eraseBackground() const;
  void fillShown(int bg);
  void planAndSend(const std::vector<RowChange>& pending);
  void placeCursor(const CursorState& cursor);
  void ownRow(std::size_t i);

  TerminalProfile profile_;
  ScreenPlacement placement_{};
  Encoder encoder_;  // sends every byte, and keeps the pen and the cursor's place they leave
  // What the terminal shows, row by row: a row of the renderer's own, or the one a frame the
  // memo keeps left it with; and how each row ends.
  std::array<const std::array<CellLook, kCols>*, kRows> shown_{};
  std::array<std::array<CellLook, kCols>, kRows> ownRows_{};
  std::array<RowEnd, kRows> ends_{};
  bool valid_ = false;
  std::uint32_t clearsSeen_ = 0;
  std::array<std::uint64_t, kRows> rowsSeen_{};  // the screen's row versions the terminal shows
  BlinkPhase phaseShown_ = BlinkPhase::Shown;
  std::bitset<kRows> rowsBlinking_;  // rows with blinking cells, as last drawn
  std::array<std::uint64_t, kRows> blinkRowsSeen_{};
  std::bitset<kRows> blinkRows_;  // the same for showsBlink, which looks on its own
  Visibility cursorShown_ = Visibility::Unknown;
  CursorStyler cursorStyle_;
  FrameMemo memo_;
  std::unique_ptr<RowChanges> changes_;
  std::string out_;  // kept from present to present, so that a present allocates nothing
  std::function<void(std::string_view)> spill_;
};

}  // namespace ruk
