#include "render/renderer.hpp"

#include <algorithm>
#include <climits>
#include <deque>
#include <vector>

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
  std::array<std::array<CellLook, kCols>, kRows> want{};  // valid only in the rows looked at
  std::bitset<kRows> looked;  // rows whose `want` was filled in
  std::vector<RowChange> pending;  // the rows with changed cells, top to bottom
};

Renderer::Renderer(const TerminalProfile& profile)
    : profile_(profile), encoder_(profile_, nullptr), cursorStyle_(profile), changes_(std::make_unique<RowChanges>()) {}

Renderer::~Renderer() = default;

std::string Renderer::present(const Screen& screen, const CursorState& cursor, BlinkPhase phase) {
  std::string out;
  encoder_.sendTo(&out);
  if (!cursor.visible && cursorShown_ != Visibility::Hidden) encoder_.control("\x1b[?25l");
  // Every clear of the screen goes out as an erase, which also wipes the pixel slivers some
  // emulators leave beside block glyphs.
  const bool clear = !valid_ || screen.clears() != clearsSeen_;
  // Whatever set another program left selected, the game's text is drawn in the ordinary one.
  if (!valid_) encoder_.resetCharacterSet();
  RowChanges& changes = *changes_;
  changes.looked.reset();
  collectChanges(screen, phase, clear, changes);
  if (clear) eraseScreen(changes);
  valid_ = true;
  clearsSeen_ = screen.clears();
  drawRows(changes);
  encoder_.leaveAlternate();
  if (cursor.visible) {
    placeCursor(cursor);
    encoder_.control(cursorStyle_.lookFor(cursor.underlineColor));
    if (cursorShown_ != Visibility::Shown) encoder_.control("\x1b[?25h");
  }
  cursorShown_ = cursor.visible ? Visibility::Shown : Visibility::Hidden;
  encoder_.sendTo(nullptr);
  return out;
}

void Renderer::collectChanges(const Screen& screen, BlinkPhase phase, bool all, RowChanges& changes) {
  const bool phaseTurned = phase != phaseShown_;
  phaseShown_ = phase;
  for (int r = 1; r <= kRows; ++r) {
    const auto i = static_cast<std::size_t>(r - 1);
    if (!all && screen.rowVersion(r) == rowsSeen_[i] && !(phaseTurned && rowsBlinking_[i])) continue;
    rowsSeen_[i] = screen.rowVersion(r);
    bool blinking = false;
    auto& want = changes.want[i];
    for (int c = 1; c <= kCols; ++c) {
      want[static_cast<std::size_t>(c - 1)] = lookOf(screen.at(r, c), phase, profile_.glyphs.solidBlock);
      blinking = blinking || blinksVisibly(screen.at(r, c));
    }
    rowsBlinking_[i] = blinking;
    changes.looked[i] = true;
  }
}

// The whole screen erased to the background most blanks want, so that the fewest cells are
// drawn after it. Without back-colour erase an erase shows the terminal's own background, so
// then every cell is drawn after it.
void Renderer::eraseScreen(const RowChanges& changes) {
  // A scrolling region that another program left behind would make line feeds scroll.
  if (!valid_) encoder_.control("\x1b[r");
  if (placement_.surrounded()) return eraseInWindow(changes);
  const int bg = eraseBackground(changes);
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

// In a window larger than the screen, an erase of the whole window would take the black around
// the screen with it, and tmux does not keep an erased cell's colour: that black goes out as
// spaces on a full redraw, and a clear erases the screen's own rows.
void Renderer::eraseInWindow(const RowChanges& changes) {
  if (!valid_) {
    encoder_.setPen({}, PenSpelling::Reset);
    encoder_.erase(Erase::Screen);
    sendPenChange(encoder_, cheapestPenChange(encoder_, Way{-1, 0, -1, kBlank}));
    for (const WindowSpan& span : surround(placement_)) encoder_.spacesInWindow(span);
  }
  const int bg = eraseBackground(changes);
  if (bg >= 0) sendPenChange(encoder_, cheapestPenChange(encoder_, Way{-1, bg, -1, kBlank}));
  for (int row = 1; row <= placement_.rows; ++row) encoder_.eraseScreenRow(row);
  fillShown(bg);
}

int Renderer::eraseBackground(const RowChanges& changes) const {
  if (!profile_.backColorErase) return -1;
  std::array<int, 16> blanks{};
  for (const auto& row : changes.want) {
    for (const CellLook& look : row) {
      if (look.ch == kBlank) ++blanks[look.bg];
    }
  }
  return static_cast<int>(std::max_element(blanks.begin(), blanks.end()) - blanks.begin());
}

void Renderer::fillShown(int bg) {
  shown_.fill(bg < 0 ? kClearedLook : CellLook{kBlank, 0, static_cast<std::uint8_t>(bg), 0});
}

// The first cell from which every cell to the end of the screen shows one blank look, as the
// frame wants it; kCells when the last cell is not blank.
int Renderer::tailIndex(const RowChanges& changes) const {
  const auto lookAt = [&](int i) -> const CellLook& {
    const auto r = static_cast<std::size_t>(i / kCols);
    return changes.looked[r] ? changes.want[r][static_cast<std::size_t>(i % kCols)] : shown_[static_cast<std::size_t>(i)];
  };
  const CellLook& last = lookAt(kCells - 1);
  if (last.ch != kBlank) return kCells;
  int i = kCells - 1;
  while (i > 0 && lookAt(i - 1) == last) --i;
  return i;
}

void Renderer::drawRows(RowChanges& changes) {
  std::vector<RowChange>& pending = changes.pending;
  pending.clear();
  for (int r = 1; r <= kRows; ++r) {
    const auto i = static_cast<std::size_t>(r - 1);
    if (!changes.looked[i]) continue;
    if (r > placement_.rows) {
      // Cut off by the window: never drawn, and no move may reach it.
      std::copy(changes.want[i].begin(), changes.want[i].end(), shown_.begin() + static_cast<std::ptrdiff_t>(i * kCols));
      continue;
    }
    RowChange change;
    change.row = r;
    change.want = changes.want[i];
    for (int c = 0; c < kCols; ++c) {
      change.changed[static_cast<std::size_t>(c)] =
          change.want[static_cast<std::size_t>(c)] != shown_[i * kCols + static_cast<std::size_t>(c)];
    }
    if (change.changed.any()) pending.push_back(change);
  }
  if (pending.empty()) return;
  if (profile_.backColorErase) {
    const int tail = tailIndex(changes);
    for (RowChange& change : pending) {
      const int rowStart = (change.row - 1) * kCols;
      change.tailCol = tail < rowStart ? 1 : tail < rowStart + kCols ? tail - rowStart + 1 : kCols + 1;
    }
  }
  if (const FrameMemo::Sent* known = memo_.find(encoder_.state(), pending)) {
    encoder_.replay(known->bytes, known->after);
  } else {
    const TerminalState from = encoder_.state();
    const int mark = encoder_.bytes();
    planAndSend(pending);
    memo_.keep(from, pending, encoder_.sentSince(mark), encoder_.state());
  }
  for (const RowChange& change : pending) {
    const auto at = static_cast<std::size_t>(change.row - 1) * kCols;
    std::copy(change.want.begin(), change.want.end(), shown_.begin() + static_cast<std::ptrdiff_t>(at));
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

bool Renderer::showsBlink(const Screen& screen) {
  for (int r = 1; r <= kRows; ++r) {
    const auto i = static_cast<std::size_t>(r - 1);
    if (screen.rowVersion(r) == blinkRowsSeen_[i] && blinkRowsSeen_[i] != 0) continue;
    blinkRowsSeen_[i] = screen.rowVersion(r);
    bool blinking = false;
    for (int c = 1; c <= kCols && !blinking; ++c) blinking = blinksVisibly(screen.at(r, c));
    blinkRows_[i] = blinking;
  }
  return blinkRows_.any();
}

void Renderer::setPlacement(const ScreenPlacement& placement) {
  if (placement == placement_) return;
  placement_ = placement;
  encoder_.setPlacement(placement);
  invalidate();
}

void Renderer::invalidate() {
  valid_ = false;
  memo_.clear();
  cursorShown_ = Visibility::Unknown;
  cursorStyle_.forget();
}

}  // namespace ruk
