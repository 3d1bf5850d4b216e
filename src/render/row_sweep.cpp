#include "render/row_sweep.hpp"

#include <algorithm>
#include <climits>
#include <tuple>

namespace ruk {

namespace {

// Printing more unchanged cells again than this never beats the longest cursor move (8 bytes).
constexpr int kMaxReprintCells = 8;
constexpr int kMaxActions = 4;
// Partial plans kept before each changed cell: the states that differ in pen or place.
constexpr std::size_t kMaxPartials = 4;

// A sweep planned up to a changed cell: the terminal state there and how it was reached.
struct Partial {
  Encoder at;  // a probe: its bytes are the price so far
  int from = -1;  // the partial it extends, in the node before (or -1 for the start)
  int fromNode = -1;
  std::array<SweepAction, kMaxActions> actions{};
  int actionCount = 0;
};

class SweepPlanner {
 public:
  SweepPlanner(const Encoder& start, const RowChange& change) : change_(change) {
    for (int c = kCols; c >= 1; --c) {
      const bool same = c < kCols && want(c + 1) == want(c);
      runEnd_[static_cast<std::size_t>(c)] = same ? runEnd_[static_cast<std::size_t>(c + 1)] : c;
    }
    for (int c = 1; c <= kCols; ++c) {
      if (change.changed[static_cast<std::size_t>(c - 1)]) cols_[colCount_++] = c;
    }
    if (nodes_.size() < colCount_ + 1) nodes_.resize(colCount_ + 1);
    for (std::size_t j = 0; j <= colCount_; ++j) {
      nodes_[j].clear();
    }
    Partial first{start.probe()};
    nodes_[0].push_back(first);
  }

  Sweep plan() {
    for (std::size_t j = 0; j < colCount_;) {
      if (const std::size_t run = printedRun(j); run > 0) {
        for (std::size_t k = 0; k < nodes_[j].size(); ++k) print(j, k, run);
        j += run;
        continue;
      }
      for (std::size_t k = 0; k < nodes_[j].size(); ++k) expand(j, k);
      ++j;
    }
    return best();
  }

 private:
  const CellLook& want(int col) const { return change_.want[static_cast<std::size_t>(col - 1)]; }
  int row() const { return change_.row; }

  // Changed cells from `j` on that each follow a drawn glyph right before them and are glyphs
  // themselves. A partial before such a cell stands on it, and a glyph has one way: the only
  // plan from there prints it, so the whole run is printed from each partial at once, with the
  // partials the cell by cell planning would keep.
  std::size_t printedRun(std::size_t j) const {
    std::size_t n = j;
    while (n < colCount_ && n > 0 && cols_[n] == cols_[n - 1] + 1 && want(cols_[n - 1]).ch != kBlank &&
           want(cols_[n]).ch != kBlank) {
      ++n;
    }
    return n - j;
  }

  void print(std::size_t j, std::size_t k, std::size_t run) {
    Partial a = extend(nodes_[j][k], j, k);
    SweepAction act;
    act.kind = SweepAction::Kind::Print;
    act.col = cols_[j];
    act.count = static_cast<int>(run);
    for (int c = act.col; c < act.col + act.count; ++c) {
      const Way way = waysOf(want(c), a.at.profile()).way[0];
      const PenChange pen = penChange(a.at, way);
      if (pen.needed) sendPenChange(a.at, pen);
      a.at.glyph(way.ch);
    }
    push(a, act);
    settle(a, j + run);
  }

  // Whether cells [from, to) can be printed again with the pen as it is.
  bool reprintable(const Encoder& e, int from, int to) const {
    if (to - from > kMaxReprintCells) return false;
    for (int c = from; c < to; ++c) {
      if (!fittingWay(waysOf(want(c), e.profile()), e)) return false;
    }
    return true;
  }

  // Where the cursor can be printed over to `col` on this row: same row or a row move away.
  bool canReprintTo(const Encoder& e, int col) const {
    const Place& p = e.place();
    return p.known && !p.pendingWrap && p.col < col && reprintable(e, p.col, col);
  }

  void expand(std::size_t j, std::size_t k) {
    const Partial& base = nodes_[j][k];  // node j takes no partials while it is expanded
    const int col = cols_[j];
    // Arrive at the cell by a move, or by printing what stands before it (after a row move).
    {
      Partial a = extend(base, j, k);
      addMove(a, cheapestMove(a.at, row(), col), col);
      drawOrErase(a, j);
    }
    if (canReprintTo(base.at, col)) {
      Partial a = extend(base, j, k);
      if (a.at.place().row != row()) addMove(a, cheapestRowMove(a.at, row()), a.at.place().col);
      addReprint(a, col);
      drawOrErase(a, j);
    }
    // Or change the pen first, so that the cells before it print in the new one.
    const Ways ways = waysOf(want(col), base.at.profile());
    if (!base.at.place().known || base.at.place().col >= col) return;
    for (int w = 0; w < ways.count; ++w) {
      const Way& way = ways.way[static_cast<std::size_t>(w)];
      if (fits(base.at.pen(), way)) continue;
      Partial a = extend(base, j, k);
      const PenChange pen = penChange(a.at, way);
      addPen(a, pen);
      if (!canReprintTo(a.at, col)) continue;
      if (a.at.place().row != row()) addMove(a, cheapestRowMove(a.at, row()), a.at.place().col);
      addReprint(a, col);
      addDraw(a, way.ch);
      settle(a, j + 1);
    }
  }

  // With the cursor on the cell: draw it in each of its ways, or erase from it.
  void drawOrErase(const Partial& at, std::size_t j) {
    const int col = cols_[j];
    const CellLook& look = want(col);
    const Ways ways = waysOf(look, at.at.profile());
    for (int w = 0; w < ways.count; ++w) {
      const Way& way = ways.way[static_cast<std::size_t>(w)];
      Partial a = at;
      addPen(a, penChange(a.at, way));
      addDraw(a, way.ch);
      settle(a, j + 1);
    }
    if (look.ch != kBlank || !at.at.profile().backColorErase || at.at.place().pendingWrap) return;
    // An erase fills with the pen's background, and leaves the cursor where it was.
    Partial e = at;
    addPen(e, penChange(e.at, Way{-1, look.bg, -1, kBlank}));
    const int runEnd = runEnd_[static_cast<std::size_t>(col)];
    // An erase to the end of a row or of the window reaches the black around the screen: it may
    // in black, where the terminal keeps it.
    const ScreenPlacement& placement = at.at.placement();
    const bool black = look.bg == 0 && at.at.profile().erasesAroundScreen;
    if (runEnd == kCols && (black || !placement.roomRight())) {
      Partial toEnd = e;
      const bool below = col >= change_.tailCol && (black || !placement.roomBelow());
      addErase(toEnd, below ? Erase::ToScreenEnd : Erase::ToRowEnd, 0);
      settle(toEnd, colCount_);
    }
    // Cells: up to the last changed one of the run, as more cells cost at most a digit more.
    std::size_t last = j;
    while (last + 1 < colCount_ && cols_[last + 1] <= runEnd) ++last;
    if (last > j) {
      addErase(e, Erase::Chars, cols_[last] - col + 1);
      settle(e, last + 1);
    }
  }

  // The planner's choices meet the same pen and way again and again: each is priced once.
  PenChange penChange(const Encoder& e, const Way& way) {
    if (fits(e.pen(), way)) return {e.pen(), PenSpelling::Changes, false};
    for (const auto& [pen, w, change] : penChanges_) {
      if (pen == e.pen() && w.fg == way.fg && w.bg == way.bg && w.blink == way.blink) return change;
    }
    penChanges_.push_back({e.pen(), way, cheapestPenChange(e, way)});
    return std::get<2>(penChanges_.back());
  }

  Partial extend(const Partial& base, std::size_t j, std::size_t k) const {
    Partial a{base.at};
    a.fromNode = static_cast<int>(j);
    a.from = static_cast<int>(k);
    return a;
  }

  void push(Partial& a, const SweepAction& action) { a.actions[static_cast<std::size_t>(a.actionCount++)] = action; }

  void addMove(Partial& a, const Move& move, int col) {
    if (move.column == Step::None && move.row == Step::None) return;
    sendMove(a.at, move, row(), col);
    SweepAction act;
    act.kind = SweepAction::Kind::Move;
    act.move = move;
    act.col = col;
    push(a, act);
  }
  void addPen(Partial& a, const PenChange& pen) {
    if (!pen.needed) return;
    sendPenChange(a.at, pen);
    SweepAction act;
    act.kind = SweepAction::Kind::Pen;
    act.pen = pen;
    push(a, act);
  }
  void addReprint(Partial& a, int to) {
    SweepAction act;
    act.kind = SweepAction::Kind::Reprint;
    act.col = a.at.place().col;
    act.count = to - act.col;
    reprint(a.at, change_, act.col, act.count);
    push(a, act);
  }
  void addDraw(Partial& a, std::uint8_t ch) {
    a.at.glyph(ch);
    SweepAction act;
    act.kind = SweepAction::Kind::Draw;
    act.ch = ch;
    push(a, act);
  }
  void addErase(Partial& a, Erase what, int count) {
    a.at.erase(what, count);
    SweepAction act;
    act.kind = SweepAction::Kind::Erase;
    act.erase = what;
    act.count = count;
    push(a, act);
  }

 public:
  static void reprint(Encoder& e, const RowChange& change, int col, int count) {
    for (int c = col; c < col + count; ++c) {
      const Ways ways = waysOf(change.want[static_cast<std::size_t>(c - 1)], e.profile());
      e.glyph(fittingWay(ways, e)->ch);
    }
  }
  // Glyphs, each with the pen change it needs, as planned.
  static void print(Encoder& e, const RowChange& change, int col, int count) {
    for (int c = col; c < col + count; ++c) {
      const Way way = waysOf(change.want[static_cast<std::size_t>(c - 1)], e.profile()).way[0];
      if (!fits(e.pen(), way)) sendPenChange(e, cheapestPenChange(e, way));
      e.glyph(way.ch);
    }
  }

 private:
  // Keeps `a` at node `j` unless a partial there reached the same state for no more bytes.
  void settle(const Partial& a, std::size_t j) {
    for (Partial& other : nodes_[j]) {
      if (other.at.state() == a.at.state()) {
        if (a.at.bytes() < other.at.bytes()) other = a;
        return;
      }
    }
    std::vector<Partial>& node = nodes_[j];
    if (node.size() < kMaxPartials) {
      node.push_back(a);
      return;
    }
    // A few ways to stand before a cell are all a row needs; the dearest gives way.
    auto dearest = std::max_element(node.begin(), node.end(),
                                    [](const Partial& x, const Partial& y) { return x.at.bytes() < y.at.bytes(); });
    if (a.at.bytes() < dearest->at.bytes()) *dearest = a;
  }

  Sweep best() const {
    const std::vector<Partial>& last = nodes_[colCount_];
    std::size_t bestK = 0;
    for (std::size_t k = 1; k < last.size(); ++k) {
      if (last[k].at.bytes() < last[bestK].at.bytes()) bestK = k;
    }
    Sweep sweep;
    sweep.price = last[bestK].at.bytes();
    std::vector<const Partial*> chain;
    int node = static_cast<int>(colCount_), k = static_cast<int>(bestK);
    while (node >= 0 && k >= 0) {
      const Partial& p = nodes_[static_cast<std::size_t>(node)][static_cast<std::size_t>(k)];
      chain.push_back(&p);
      node = p.fromNode;
      k = p.from;
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      for (int i = 0; i < (*it)->actionCount; ++i) {
        const SweepAction& act = (*it)->actions[static_cast<std::size_t>(i)];
        if (act.kind == SweepAction::Kind::Erase && act.erase == Erase::ToScreenEnd) sweep.erasesBelow = true;
        sweep.actions.push_back(act);
      }
    }
    return sweep;
  }

  const RowChange& change_;
  std::array<int, kCols + 1> runEnd_{};  // by column: the last column of the run of equal looks it starts
  std::array<int, kCols> cols_{};  // the changed columns, left to right
  std::size_t colCount_ = 0;
  // Node j: the partials standing before changed cell j. Kept from sweep to sweep, so that a
  // sweep allocates nothing for them.
  static thread_local inline std::vector<std::vector<Partial>> nodes_;
  std::vector<std::tuple<Pen, Way, PenChange>> penChanges_;
};

}  // namespace

Sweep planSweep(const Encoder& from, const RowChange& change) { return SweepPlanner(from, change).plan(); }

void sendSweep(Encoder& encoder, const Sweep& sweep, const RowChange& change) {
  for (const SweepAction& act : sweep.actions) {
    switch (act.kind) {
      case SweepAction::Kind::Move: sendMove(encoder, act.move, change.row, act.col); break;
      case SweepAction::Kind::Pen: sendPenChange(encoder, act.pen); break;
      case SweepAction::Kind::Reprint: SweepPlanner::reprint(encoder, change, act.col, act.count); break;
      case SweepAction::Kind::Print: SweepPlanner::print(encoder, change, act.col, act.count); break;
      case SweepAction::Kind::Draw: encoder.glyph(act.ch); break;
      case SweepAction::Kind::Erase: encoder.erase(act.erase, act.count); break;
    }
  }
}

}  // namespace ruk
