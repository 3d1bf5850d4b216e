#include "render/renderer.hpp"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <type_traits>
#include <vector>

#include "base/hot_path.hpp"
#include "render/move_planner.hpp"
#include "render/pen_planner.hpp"
#include "render/row_sweep.hpp"

namespace ruk {

// The rows of one frame drawn in one order: each row's sweep, by its index among the changes.
struct FramePlan {
  std::vector<std::pair<std::size_t, const Sweep*>> sweeps;  // the sweeps live in the frame's SweepCache
  int price = 0;
};

// Sweeps already planned in this frame: the orders tried meet the same row from the same state
// often.
class SweepCache {
 public:
  explicit SweepCache(std::size_t rows) : byRow_(rows) {}

  const Sweep& plan(const Encoder& from, const std::vector<RowChange>& rows, std::size_t k) {
    if (const Sweep* known = find(from, k)) return *known;
    byRow_[k].push_back({from.state(), planSweep(from, rows[k])});
    return byRow_[k].back().sweep;
  }
  // The sweep of `rows[k]` from `from` where one was planned already, else null.
  const Sweep* find(const Encoder& from, std::size_t k) const {
    for (const Entry& e : byRow_[k]) {
      if (e.from == from.state()) return &e.sweep;
    }
    return nullptr;
  }

 private:
  struct Entry {
    TerminalState from;
    Sweep sweep;
  };
  std::vector<std::deque<Entry>> byRow_;  // deques: callers hold references
};

namespace {

constexpr int kCells = kRows * kCols;
// What a cell shows right after a clear in the terminal's default colours, which need not be
// black: no model cell looks like that, so every cell is drawn after a clear.
constexpr CellLook kClearedLook{0, 0xFF, 0xFF, 0};
// The rows, nearest first from the cursor, whose sweeps are priced to pick the next one: the
// nearest rows are nearly always the cheapest, and each price is a whole plan.
constexpr int kRowsPriced = 3;
// Frames of at most this many changed rows are drawn in the cheapest of several orders.
constexpr std::size_t kRowsOrdered = 6;
// Bytes a present holds before they go out ahead of the rest (a full redraw of a large window
// without erases around the screen).
constexpr std::size_t kHeldBytes = std::size_t{64} << 10;

std::vector<std::size_t> topDown(const std::vector<RowChange>& rows) {
  std::vector<std::size_t> order(rows.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  return order;
}

// Whether a sweep of `rows[k]`, after those in `plan`, is still needed: an erase to the end of
// the screen leaves the rows below done.
bool stillChanged(const FramePlan& plan, const std::vector<RowChange>& rows, std::size_t k) {
  for (const auto& [index, sweep] : plan.sweeps) {
    if (sweep->erasesBelow && rows[index].row < rows[k].row) return false;
  }
  return true;
}

// The orders the sweeps already planned make up, from `at` with the rows in `done` drawn, cut
// short wherever they cost as much as the best plan found; `best` becomes the cheapest.
void recombine(const std::vector<RowChange>& rows, const SweepCache& cache, const Encoder& at,
               std::vector<char>& done, FramePlan& path, FramePlan& best) {
  bool finished = true;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    if (done[k]) continue;
    finished = false;
    const Sweep* sweep = cache.find(at, k);
    if (!sweep) continue;
    Encoder next = at;
    sendSweep(next, *sweep, rows[k]);
    if (next.bytes() >= best.price) continue;
    std::vector<std::size_t> marked{k};
    for (std::size_t j = 0; j < rows.size(); ++j) {
      if (sweep->erasesBelow && !done[j] && rows[j].row > rows[k].row) marked.push_back(j);
    }
    for (std::size_t j : marked) done[j] = 1;
    path.sweeps.emplace_back(k, sweep);
    recombine(rows, cache, next, done, path, best);
    path.sweeps.pop_back();
    for (std::size_t j : marked) done[j] = 0;
  }
  if (finished && at.bytes() < best.price) {
    best.sweeps = path.sweeps;
    best.price = at.bytes();
  }
}

}  // namespace

// The rows grouped by the colour most of their changed cells are drawn in, the pen's colour
// first (with the rows that only turn blank), then the others as they come down the screen.
std::vector<std::size_t> Renderer::byColour(const std::vector<RowChange>& rows) const {
  std::vector<int> colour(rows.size(), -1);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    std::array<int, 16> count{};
    for (int c = 0; c < kCols; ++c) {
      const CellLook& look = rows[k].want[static_cast<std::size_t>(c)];
      if (rows[k].changed[static_cast<std::size_t>(c)] && look.ch != kBlank) ++count[look.fg];
    }
    const auto most = std::max_element(count.begin(), count.end());
    if (*most > 0) colour[k] = static_cast<int>(most - count.begin());
  }
  std::vector<int> groups{encoder_.pen().fg};
  for (int c : colour) {
    if (c >= 0 && std::find(groups.begin(), groups.end(), c) == groups.end()) groups.push_back(c);
  }
  std::vector<std::size_t> order;
  for (int g : groups) {
    for (std::size_t k = 0; k < rows.size(); ++k) {
      if (colour[k] == g || (g == groups[0] && colour[k] < 0)) order.push_back(k);
    }
  }
  return order;
}

FramePlan Renderer::planInOrder(const std::vector<RowChange>& rows, const std::vector<std::size_t>& order,
                                SweepCache& cache, int bound) const {
  FramePlan plan;
  Encoder probe = encoder_.probe();
  for (std::size_t k : order) {
    if (probe.bytes() >= bound) return {{}, INT_MAX};
    if (!stillChanged(plan, rows, k)) continue;
    const Sweep& sweep = cache.plan(probe, rows, k);
    sendSweep(probe, sweep, rows[k]);
    plan.sweeps.emplace_back(k, &sweep);
  }
  plan.price = probe.bytes();
  return plan;
}

// Each time the cheapest sweep of the few rows nearest the cursor.
FramePlan Renderer::planGreedily(const std::vector<RowChange>& rows, SweepCache& cache, int bound) const {
  FramePlan plan;
  Encoder probe = encoder_.probe();
  std::vector<std::size_t> left = topDown(rows);
  while (!left.empty()) {
    if (probe.bytes() >= bound) return {{}, INT_MAX};
    const int from = probe.place().known ? probe.place().row : 1;
    const auto distance = [&](std::size_t k) { return (rows[k].row - from + kRows) % kRows; };
    std::stable_sort(left.begin(), left.end(), [&](std::size_t a, std::size_t b) { return distance(a) < distance(b); });
    std::size_t bestAt = 0;
    const Sweep* best = &cache.plan(probe, rows, left[0]);
    for (std::size_t n = 1; n < left.size() && n < static_cast<std::size_t>(kRowsPriced); ++n) {
      const Sweep& sweep = cache.plan(probe, rows, left[n]);
      if (sweep.price < best->price) {
        best = &sweep;
        bestAt = n;
      }
    }
    const std::size_t k = left[bestAt];
    sendSweep(probe, *best, rows[k]);
    plan.sweeps.emplace_back(k, best);
    left.erase(left.begin() + static_cast<std::ptrdiff_t>(bestAt));
    left.erase(std::remove_if(left.begin(), left.end(), [&](std::size_t j) { return !stillChanged(plan, rows, j); }),
               left.end());
  }
  plan.price = probe.bytes();
  return plan;
}



// Kept from frame to frame, so that a frame neither clears nor allocates them.
struct Renderer::RowChanges {
  std::bitset<kRows> looked;  // the rows whose looks below were filled in
  std::array<std::array<CellLook, kCols>, kRows> want{};
  std::array<RowEnd, kRows> ends{};
  std::bitset<kRows> blinking;
  std::vector<RowChange> pending;  // the rows with changed cells, top to bottom
};

namespace {

bool sameCells(const std::array<Cell, kCols>& a, const std::array<Cell, kCols>& b) {
  static_assert(std::has_unique_object_representations_v<Cell>, "cells compared as bytes");
  return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

bool sameLooks(const std::array<CellLook, kCols>& a, const std::array<CellLook, kCols>& b) {
  static_assert(std::has_unique_object_representations_v<CellLook>, "looks compared as bytes");
  return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

// Counted here: bitset::count calls into libgcc where the processor has no popcount, a page of
// its own that every pass would touch.
std::size_t rowCount(std::bitset<kRows> rows) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < kRows; ++i) n += rows[i];
  return n;
}

// Whether some cell of the row has a blinking colour (16–31), as nearly no row has: read eight
// bytes at a time, each word masked to the colour bit of the cells' colours in it. The masks
// are laid out as the cells are, so they hold on any byte order.
bool anyBlinkingColour(const std::array<Cell, kCols>& cells) {
  static_assert(sizeof(Cell) == 3 && offsetof(Cell, fg) == 1, "a cell is its byte, colour, background");
  constexpr std::size_t kWordsPerCycle = 3;  // 24 bytes: eight cells
  static_assert(sizeof cells % (8 * kWordsPerCycle) == 0);
  std::array<Cell, 8> cycle;
  cycle.fill(Cell{0, 16, 0});
  std::array<std::uint64_t, kWordsPerCycle> masks;  // the compiler makes them constants
  std::memcpy(masks.data(), cycle.data(), sizeof masks);
  std::array<std::uint64_t, sizeof cells / 8> words;
  std::memcpy(words.data(), cells.data(), sizeof cells);
  std::uint64_t any = 0;
  for (std::size_t i = 0; i < words.size(); i += kWordsPerCycle) {
    any |= (words[i] & masks[0]) | (words[i + 1] & masks[1]) | (words[i + 2] & masks[2]);
  }
  return any != 0;
}

bool rowBlinksVisibly(const std::array<Cell, kCols>& cells) {
  return anyBlinkingColour(cells) && std::any_of(cells.begin(), cells.end(), blinksVisibly);
}

RowEnd endOf(const std::array<CellLook, kCols>& row) {
  RowEnd end{kCols, row[kCols - 1]};
  while (end.from > 1 && row[static_cast<std::size_t>(end.from - 2)] == end.look) --end.from;
  return end;
}

// The first cell from which every cell to the end of the screen shows one blank look, from how
// each row ends; kCells when the last cell is not blank.
template <typename EndOf>
int tailFrom(EndOf&& end) {
  const RowEnd& last = end(kRows - 1);
  if (last.look.ch != kBlank) return kCells;
  int r = kRows - 1;
  while (r > 0 && end(r).from == 1 && end(r - 1).look == last.look) --r;
  return r * kCols + end(r).from - 1;
}

}  // namespace

Renderer::Renderer(const TerminalProfile& profile)
    : profile_(profile), encoder_(profile_, nullptr), cursorStyle_(profile), changes_(std::make_unique<RowChanges>()) {
  for (std::size_t i = 0; i < kRows; ++i) shown_[i] = &ownRows_[i];
}

// The terminal's row `i` as a copy of the renderer's own.
void Renderer::ownRow(std::size_t i) {
  if (shown_[i] == &ownRows_[i]) return;
  ownRows_[i] = *shown_[i];
  shown_[i] = &ownRows_[i];
}

Renderer::~Renderer() = default;

RUK_HOT const std::string& Renderer::present(const Screen& screen, const CursorState& cursor, BlinkPhase phase) {
  out_.clear();
  encoder_.sendTo(&out_);
  if (!cursor.visible && cursorShown_ != Visibility::Hidden) encoder_.control("\x1b[?25l");
  const bool phaseTurned = phase != phaseShown_;
  phaseShown_ = phase;
  // Every clear of the screen goes out as an erase, which also wipes the pixel slivers some
  // emulators leave beside block glyphs.
  if (!valid_ || screen.clears() != clearsSeen_) {
    // Whatever set another program left selected, the game's text is drawn in the ordinary one.
    if (!valid_) encoder_.resetCharacterSet();
    for (int r = 1; r <= kRows; ++r) rowsSeen_[static_cast<std::size_t>(r - 1)] = screen.rowVersion(r);
    changes_->looked.set();
    lookAt(screen, phase);
    eraseScreen();
    valid_ = true;
    clearsSeen_ = screen.clears();
    drawLooked(screen, nullptr);
  } else if (const std::bitset<kRows> rows = changedRows(screen, phaseTurned); rows.any()) {
    drawChanged(screen, phase, rows);
  }
  encoder_.leaveAlternate();
  if (cursor.visible) {
    placeCursor(cursor);
    encoder_.control(cursorStyle_.lookFor(cursor.underlineColor));
    if (cursorShown_ != Visibility::Shown) encoder_.control("\x1b[?25h");
  }
  cursorShown_ = cursor.visible ? Visibility::Shown : Visibility::Hidden;
  encoder_.sendTo(nullptr);
  return out_;
}

std::bitset<kRows> Renderer::changedRows(const Screen& screen, bool phaseTurned) {
  std::bitset<kRows> rows;
  for (int r = 1; r <= kRows; ++r) {
    const auto i = static_cast<std::size_t>(r - 1);
    const bool turned = phaseTurned && rowsBlinking_[i];
    if (screen.rowVersion(r) == rowsSeen_[i] && !turned) continue;
    rowsSeen_[i] = screen.rowVersion(r);
    rows.set(i);
  }
  return rows;
}

void Renderer::lookAt(const Screen& screen, BlinkPhase phase) {
  RowChanges& changes = *changes_;
  for (std::size_t i = 0; i < kRows; ++i) {
    if (!changes.looked[i]) continue;
    const std::array<Cell, kCols>& cells = screen.cells(static_cast<int>(i) + 1);
    auto& want = changes.want[i];
    bool blinking = false;
    for (std::size_t c = 0; c < kCols; ++c) {
      want[c] = lookOf(cells[c], phase, profile_.glyphs.solidBlock);
      blinking = blinking || blinksVisibly(cells[c]);
    }
    changes.blinking[i] = blinking;
    changes.ends[i] = endOf(want);
  }
}

RUK_HOT void Renderer::drawChanged(const Screen& screen, BlinkPhase phase, std::bitset<kRows> rows) {
  const TerminalState from = encoder_.state();
  const std::uint64_t key = FrameMemo::keyOf(from, phase, rows);
  const bool memoized = rowCount(rows) <= FrameMemo::kMaxRows;
  if (memoized) {
    const auto matches = [&](const FrameMemo::Frame& frame) { return sameFrame(frame, screen, from, phase, rows); };
    if (const FrameMemo::Frame* known = memo_.find(key, matches)) {
      encoder_.replay(known->bytes, known->after);
      // The rows the terminal shows now are those the frame keeps: pointed at, not copied.
      for (const FrameMemo::Row& row : known->changed) {
        const auto i = static_cast<std::size_t>(row.row - 1);
        shown_[i] = &row.after;
        ends_[i] = row.end;
        rowsBlinking_[i] = row.blinking;
      }
      return;
    }
  }
  changes_->looked = rows;
  lookAt(screen, phase);
  if (!memoized) return drawLooked(screen, nullptr);
  FrameMemo::Frame& frame = memo_.keep(key);
  // The frame it replaces may hold rows the terminal shows: they become the renderer's own.
  for (const FrameMemo::Row& row : frame.changed) ownRow(static_cast<std::size_t>(row.row - 1));
  frame.from = from;
  frame.phase = phase;
  frame.rows = rows;
  drawLooked(screen, &frame);
}

// The frame kept has the same start and changes as this one, compared where they stand.
RUK_HOT bool Renderer::sameFrame(const FrameMemo::Frame& frame, const Screen& screen, const TerminalState& from,
                         BlinkPhase phase, std::bitset<kRows> rows) const {
  if (frame.rows != rows || frame.phase != phase || !(frame.from == from)) return false;
  for (const FrameMemo::Row& row : frame.changed) {
    const auto i = static_cast<std::size_t>(row.row - 1);
    if (!sameCells(screen.cells(row.row), row.cells) || !sameLooks(*shown_[i], row.before)) return false;
  }
  if (!profile_.backColorErase) return true;
  // Where the screen's blank end begins is the one thing the plan read from the other rows.
  std::array<const RowEnd*, kRows> ends{};
  for (std::size_t i = 0; i < kRows; ++i) ends[i] = &ends_[i];
  for (const FrameMemo::Row& row : frame.changed) ends[static_cast<std::size_t>(row.row - 1)] = &row.end;
  return tailFrom([&](int i) -> const RowEnd& { return *ends[static_cast<std::size_t>(i)]; }) == frame.tail;
}

// The whole screen erased to the background most blanks want, so that the fewest cells are
// drawn after it. Without back-colour erase an erase shows the terminal's own background, so
// then every cell is drawn after it.
void Renderer::eraseScreen() {
  // A scrolling region that another program left behind would make line feeds scroll.
  if (!valid_) encoder_.control("\x1b[r");
  const int bg = eraseBackground();
  // In a larger window an erase of it all takes the black around the screen along: it may where
  // the terminal keeps that black and the screen's blanks want black too.
  if (placement_.surrounded() && !(profile_.erasesAroundScreen && bg == 0)) return eraseInWindow(bg);
  if (bg < 0) {
    encoder_.setPen({}, PenSpelling::Reset);
  } else if (valid_) {
    sendPenChange(encoder_, cheapestPenChange(encoder_, Way{-1, bg, -1, kBlank}));
  } else {
    // What the terminal's pen holds is not known: set it whole.
    encoder_.setPen({-1, bg, false}, PenSpelling::Reset);
  }
  encoder_.erase(Erase::Screen);
  fillShown(bg);
}

// The screen's own rows erased, the black around them made on a full redraw: by one erase of
// the window where the terminal keeps it, else as spaces.
void Renderer::eraseInWindow(int bg) {
  if (!valid_ && profile_.erasesAroundScreen) {
    encoder_.setPen({-1, 0, false}, PenSpelling::Reset);
    encoder_.erase(Erase::Screen);
  } else if (!valid_) {
    encoder_.setPen({}, PenSpelling::Reset);
    encoder_.erase(Erase::Screen);
    sendPenChange(encoder_, cheapestPenChange(encoder_, Way{-1, 0, -1, kBlank}));
    paintSurround();
  }
  if (bg >= 0) sendPenChange(encoder_, cheapestPenChange(encoder_, Way{-1, bg, -1, kBlank}));
  for (int row = 1; row <= placement_.rows; ++row) encoder_.eraseScreenRow(row);
  fillShown(bg);
}

// The black around the screen as spaces, row by row. In a large window that is more than a
// present should hold: what is made goes out as it grows.
void Renderer::paintSurround() {
  for (int row = 1; row <= placement_.window.rows; ++row) {
    const RowSurround around = surroundOf(placement_, row);
    for (int k = 0; k < around.count; ++k) encoder_.spacesInWindow(around.spans[static_cast<std::size_t>(k)]);
    if (out_.size() >= kHeldBytes && spill_) {
      spill_(out_);
      out_.clear();
      encoder_.sendTo(&out_);
    }
  }
}

int Renderer::eraseBackground() const {
  if (!profile_.backColorErase) return -1;
  std::array<int, 16> blanks{};
  for (const auto& row : changes_->want) {
    for (const CellLook& look : row) {
      if (look.ch == kBlank) ++blanks[look.bg];
    }
  }
  return static_cast<int>(std::max_element(blanks.begin(), blanks.end()) - blanks.begin());
}

void Renderer::fillShown(int bg) {
  const CellLook look = bg < 0 ? kClearedLook : CellLook{kBlank, 0, static_cast<std::uint8_t>(bg), 0};
  for (std::size_t i = 0; i < kRows; ++i) {
    ownRows_[i].fill(look);
    shown_[i] = &ownRows_[i];
  }
  ends_.fill(RowEnd{1, look});
}

// Plans and sends the rows looked at, and keeps them in `frame` where it is given.
void Renderer::drawLooked(const Screen& screen, FrameMemo::Frame* frame) {
  RowChanges& changes = *changes_;
  std::vector<RowChange>& pending = changes.pending;
  pending.clear();
  for (std::size_t i = 0; i < kRows; ++i) {
    if (!changes.looked[i] || static_cast<int>(i) >= placement_.rows) continue;  // cut off by the window: never drawn
    RowChange change;
    change.row = static_cast<int>(i) + 1;
    change.want = changes.want[i];
    const std::array<CellLook, kCols>& shown = *shown_[i];
    for (std::size_t c = 0; c < kCols; ++c) change.changed[c] = change.want[c] != shown[c];
    if (change.changed.any()) pending.push_back(change);
  }
  const auto end = [&](int i) -> const RowEnd& {
    const auto r = static_cast<std::size_t>(i);
    return changes.looked[r] ? changes.ends[r] : ends_[r];
  };
  const int tail = profile_.backColorErase ? tailFrom(end) : kCells;
  for (RowChange& change : pending) {
    const int rowStart = (change.row - 1) * kCols;
    change.tailCol = tail < rowStart ? 1 : tail < rowStart + kCols ? tail - rowStart + 1 : kCols + 1;
  }
  const int mark = encoder_.bytes();
  if (!pending.empty()) planAndSend(pending);
  if (frame) {
    frame->tail = tail;
    frame->changed.clear();
    for (std::size_t i = 0; i < kRows; ++i) {
      if (!changes.looked[i]) continue;
      const int r = static_cast<int>(i) + 1;
      frame->changed.push_back({r, screen.cells(r), *shown_[i], changes.want[i], changes.ends[i], changes.blinking[i]});
    }
    frame->bytes.assign(encoder_.sentSince(mark));
    frame->after = encoder_.state();
  }
  std::size_t k = 0;
  for (std::size_t i = 0; i < kRows; ++i) {
    if (!changes.looked[i]) continue;
    if (frame) {
      shown_[i] = &frame->changed[k++].after;
    } else {
      ownRows_[i] = changes.want[i];
      shown_[i] = &ownRows_[i];
    }
    ends_[i] = changes.ends[i];
    rowsBlinking_[i] = changes.blinking[i];
  }
}

void Renderer::planAndSend(const std::vector<RowChange>& pending) {
  // Many rows (a redraw, a dissolve) go down the screen: other orders would cost more time than
  // they save bytes. Each sweep goes out as soon as it is planned, so none is kept.
  if (pending.size() == 1 || pending.size() > kRowsOrdered) {
    int erasedBelow = kRows + 1;  // the rows below it were left done by an erase to the screen's end
    for (const RowChange& change : pending) {
      if (change.row > erasedBelow) continue;
      const Sweep sweep = planSweep(encoder_, change);
      sendSweep(encoder_, sweep, change);
      if (sweep.erasesBelow) erasedBelow = change.row;
    }
    return;
  }
  // A few orders of the rows, each priced whole; the cheapest goes out.
  SweepCache cache(pending.size());
  FramePlan best = planInOrder(pending, topDown(pending), cache, INT_MAX);
  // Each order is given up once it costs as much as the best so far.
  const auto consider = [&](FramePlan plan) {
    if (plan.price < best.price) best = std::move(plan);
  };
  consider(planInOrder(pending, byColour(pending), cache, best.price));
  consider(planGreedily(pending, cache, best.price));
  // The orders tried met rows in states that other orders can join up differently.
  FramePlan path;
  std::vector<char> done(pending.size());
  recombine(pending, cache, encoder_.probe(), done, path, best);
  for (const auto& [index, sweep] : best.sweeps) sendSweep(encoder_, *sweep, pending[index]);
}

void Renderer::placeCursor(const CursorState& cursor) {
  const int row = std::clamp(cursor.row, 1, placement_.rows), col = std::clamp(cursor.col, 1, kCols);
  const Place& p = encoder_.place();
  if (p.known && p.row == row && p.col == col) return;  // a pending wrap still shows the cursor there
  sendMove(encoder_, cheapestMove(encoder_, row, col), row, col);
}

RUK_HOT bool Renderer::showsBlink(const Screen& screen) {
  for (int r = 1; r <= kRows; ++r) {
    const auto i = static_cast<std::size_t>(r - 1);
    if (screen.rowVersion(r) == blinkRowsSeen_[i] && blinkRowsSeen_[i] != 0) continue;
    blinkRowsSeen_[i] = screen.rowVersion(r);
    blinkRows_[i] = rowBlinksVisibly(screen.cells(r));
  }
  return blinkRows_.any();
}

RUK_HOT void Renderer::setPlacement(const ScreenPlacement& placement) {
  if (placement == placement_) return;
  placement_ = placement;
  encoder_.setPlacement(placement);
  invalidate();
}

void Renderer::invalidate() {
  valid_ = false;
  // Nothing is known of what the terminal shows: the next present erases it all.
  for (std::size_t i = 0; i < kRows; ++i) shown_[i] = &ownRows_[i];
  memo_.clear();
  cursorShown_ = Visibility::Unknown;
  cursorStyle_.forget();
}

}  // namespace ruk
