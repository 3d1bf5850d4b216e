#include "console/renderer.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <cstdio>
#include <string_view>
#include <vector>

#include "console/cp437.hpp"

namespace ruk {

namespace {

constexpr int kCells = kRows * kCols;
constexpr std::uint8_t kBlank = 0x20;
constexpr std::uint8_t kFullBlock = 0xDB;
// What a cell shows right after a clear in the terminal's default colours, which need not be
// black: no model cell looks like that, so every cell is drawn after a clear.
constexpr CellLook kClearedLook{0, 0xFF, 0xFF, 0};
// Reprinting more unchanged cells than this never beats the longest cursor move (8 bytes).
constexpr int kMaxReprintCells = 8;
// ESC [ K and ESC [ J: erase to the end of the row, and to the end of the screen.
constexpr int kEraseToEndLength = 3;
constexpr int kNoRoute = INT_MAX / 4;
// How far along its row a cell's choice of pen is weighed, and what skipping a cell costs there.
constexpr int kLookaheadCells = 12;
constexpr int kShortSkip = 3;

constexpr std::array<std::uint32_t, 16> kVgaRgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
// VGA numbers blue 1 and red 4, ANSI the other way round.
constexpr std::array<int, 8> kVgaToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::uint32_t paletteRgb(int index) {
  if (index >= 232) {
    const std::uint32_t grey = static_cast<std::uint32_t>(8 + 10 * (index - 232));
    return grey << 16 | grey << 8 | grey;
  }
  constexpr std::array<std::uint32_t, 6> kLevels = {0, 95, 135, 175, 215, 255};
  const int n = index - 16;
  return kLevels[n / 36] << 16 | kLevels[n / 6 % 6] << 8 | kLevels[n % 6];
}

constexpr int squaredDistance(std::uint32_t a, std::uint32_t b) {
  int sum = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    sum += d * d;
  }
  return sum;
}

// Only 16–255: the first sixteen entries follow the user's theme, and black must stay black.
constexpr std::array<int, 16> buildNearest() {
  std::array<int, 16> nearest{};
  for (int vga = 0; vga < 16; ++vga) {
    int best = 16;
    for (int i = 17; i < 256; ++i) {
      if (squaredDistance(kVgaRgb[vga], paletteRgb(i)) < squaredDistance(kVgaRgb[vga], paletteRgb(best))) best = i;
    }
    nearest[vga] = best;
  }
  return nearest;
}

constexpr std::array<int, 16> kNearest = buildNearest();

// Writes into a string, or only counts, so that costing and sending cannot disagree.
class Sink {
 public:
  explicit Sink(std::string* out = nullptr) : out_(out) {}
  void put(std::string_view s) {
    size_ += static_cast<int>(s.size());
    if (out_) out_->append(s);
  }
  void put(char c) {
    ++size_;
    if (out_) out_->push_back(c);
  }
  void num(int v) {
    char buf[12];
    const auto result = std::to_chars(buf, buf + sizeof buf, v);
    put(std::string_view(buf, static_cast<std::size_t>(result.ptr - buf)));
  }
  int size() const { return size_; }

 private:
  std::string* out_;
  int size_ = 0;
};

void putColor(Sink& s, ColorMode mode, int vga, bool background) {
  switch (mode) {
    case ColorMode::Ansi16:
      // Bright backgrounds only come from a full block drawn as a blank.
      s.num((background ? (vga < 8 ? 40 : 100) : (vga < 8 ? 30 : 90)) + kVgaToAnsi[vga & 7]);
      return;
    case ColorMode::Palette256:
      s.put(background ? "48;5;" : "38;5;");
      s.num(kNearest[vga]);
      return;
    case ColorMode::TrueColor:
      s.put(background ? "48;2;" : "38;2;");
      s.num(static_cast<int>(kVgaRgb[vga] >> 16));
      s.put(';');
      s.num(static_cast<int>((kVgaRgb[vga] >> 8) & 0xFF));
      s.put(';');
      s.num(static_cast<int>(kVgaRgb[vga] & 0xFF));
      return;
  }
}

// One way to put a look on the terminal: the byte to print and what the pen must hold
// (-1: anything).
struct Way {
  int fg = -1;
  int bg = -1;
  int blink = -1;
  std::uint8_t ch = kBlank;
};

struct Ways {
  std::array<Way, 2> way;
  int count = 0;
};

Ways waysOfLook(const CellLook& look, bool solidBlock) {
  if (look.ch == kBlank) {
    // A space in the background colour, or a full block in it as foreground.
    if (!solidBlock || look.bg >= 8) return {{Way{-1, look.bg, -1, kBlank}}, 1};
    return {{Way{-1, look.bg, -1, kBlank}, Way{look.bg, -1, 0, kFullBlock}}, 2};
  }
  if (look.ch == kFullBlock && !look.blink) return {{Way{look.fg, -1, 0, kFullBlock}}, 1};
  return {{Way{look.fg, look.bg, look.blink, look.ch}}, 1};
}

// Cells grouped by what they need of the pen: blanks by background, steady blocks by colour,
// glyphs by colours and blink. Each group is drawn in screen order.
constexpr int kGroups = 16 + 16 + 16 * 8 * 2;
int groupOf(const CellLook& look) {
  if (look.ch == kBlank) return look.bg;
  if (look.ch == kFullBlock && !look.blink) return 16 + look.fg;
  return 32 + (look.fg * 8 + look.bg) * 2 + look.blink;
}

// The changed cells of one group, in screen order: a bit per cell, so a present allocates nothing
// per cell and finds each group's next cell from the cursor in a few word steps.
class CellSet {
 public:
  void insert(int i) {
    words_[word(i)] |= bit(i);
    ++count_;
  }
  void erase(int i) {  // `i` is a member
    words_[word(i)] &= ~bit(i);
    --count_;
  }
  bool empty() const { return count_ == 0; }
  // The first member at or after `from`, else the first of all. The set must not be empty.
  int firstFrom(int from) const {
    std::size_t w = word(from);
    std::uint64_t bits = words_[w] & ~(bit(from) - 1);
    for (std::size_t steps = 0; bits == 0 && steps <= kWords; ++steps) {
      w = (w + 1) % kWords;
      bits = words_[w];
    }
    return static_cast<int>(w * 64) + std::countr_zero(bits);
  }

 private:
  static constexpr std::size_t kWords = (kCells + 63) / 64;
  static std::size_t word(int i) { return static_cast<std::size_t>(i) / 64; }
  static std::uint64_t bit(int i) { return std::uint64_t{1} << (i % 64); }

  std::array<std::uint64_t, kWords> words_{};
  int count_ = 0;
};

int digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }
// ESC [ n X, where 1 is every terminal's default and may be left out.
int csiLength(int n) { return n == 1 ? 3 : 3 + digits(n); }
int cupLength(int row, int col) {
  if (col == 1) return row == 1 ? 3 : 3 + digits(row);
  return 4 + digits(row) + digits(col);
}

// Cursor moves. Backspace, line feed and carriage return are one byte each; a line feed is never
// sent from row 25, where it would scroll, and only a carriage return or an absolute column
// may follow a write into column 80.
enum class Step : std::uint8_t { None, Cup, Cha, Cuf, Cub, Bs, Cr, Vpa, Cuu, Cud, Lf };

struct Move {
  int length = 0;
  Step first = Step::None;
  Step second = Step::None;
};

struct Choice {
  int cost = kNoRoute;
  int distance = 0;
  int index = -1;
  Way way;
  enum class Route { Move, ReprintBefore, ReprintAfter } route = Route::Move;
};

}  // namespace

std::string colorParams(ColorMode mode, int vga, bool background) {
  std::string out;
  Sink s(&out);
  putColor(s, mode, vga, background);
  return out;
}

int nearestPaletteIndex(int vga) { return kNearest[vga & 15]; }

CellLook lookOf(const Cell& cell, BlinkPhase phase, bool solidBlock) {
  const auto fg = static_cast<std::uint8_t>(cell.fg & 15);
  const auto bg = static_cast<std::uint8_t>(cell.bg & 7);
  bool blink = cell.fg >= 16;
  const CellLook blank{kBlank, 0, bg, 0};
  if (cell.ch == 0x00 || cell.ch == kBlank || cell.ch == 0xFF) return blank;
  if (blink && phase == BlinkPhase::Hidden) return blank;
  if (phase != BlinkPhase::ByTerminal) blink = false;
  if (!blink && fg == bg) return blank;
  if (cell.ch == kFullBlock && !blink) {
    return fg < 8 || !solidBlock ? CellLook{kBlank, 0, fg, 0} : CellLook{kFullBlock, fg, 0, 0};
  }
  return {cell.ch, fg, bg, static_cast<std::uint8_t>(blink)};
}

bool showsBlink(const Screen& screen) {
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kCols; ++c) {
      if (lookOf(screen.at(r, c), BlinkPhase::ByTerminal).blink) return true;
    }
  }
  return false;
}

std::string vgaHex(int vga) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06X", static_cast<unsigned>(kVgaRgb[vga & 15]));
  return buf;
}

// One present's work: picks the order, the moves, the erases and the colour changes, and
// writes them.
class RenderPass {
 public:
  RenderPass(Renderer& renderer, std::string& out, const std::array<CellLook, kCells>& want)
      : r_(renderer), out_(&out), want_(want) {
    for (int i = kCells - 1; i >= 0; --i) {
      const bool sameAsNext = i + 1 < kCells && want_[i + 1] == want_[i];
      runEnd_[i] = sameAsNext && colOf(i) < kCols ? runEnd_[i + 1] : i + 1;
      sameToEnd_[i] = i + 1 == kCells || (sameAsNext && sameToEnd_[i + 1]);
    }
  }

  // The whole screen erased to the background most blanks want, so that the fewest cells are
  // drawn after it. Without back-colour erase an erase shows the terminal's own background,
  // so then every cell is drawn after it.
  void eraseScreen() {
    Sink s(out_);
    // A scrolling region that another program left behind would make line feeds scroll.
    if (!r_.valid_) s.put("\x1b[r");
    if (!r_.profile_.backColorErase) {
      s.put("\x1b[0m\x1b[2J");
      r_.shown_.fill(kClearedLook);
      r_.pen_ = {};
    } else {
      std::array<int, 16> blanks{};
      for (const CellLook& look : want_) {
        if (look.ch == kBlank) ++blanks[look.bg];
      }
      const int bg = static_cast<int>(std::max_element(blanks.begin(), blanks.end()) - blanks.begin());
      if (r_.valid_) {
        putSgr(s, r_.pen_, Way{-1, bg, -1, kBlank});
      } else {
        // What the terminal's pen holds is not known: set it whole.
        s.put("\x1b[0;");
        putColor(s, r_.profile_.colorMode, bg, true);
        s.put('m');
        r_.pen_ = {-1, bg, false};
      }
      s.put("\x1b[2J");
      r_.shown_.fill(CellLook{kBlank, 0, static_cast<std::uint8_t>(bg), 0});
    }
    // Some terminals home the cursor on this erase, others leave it.
    r_.place_ = {};
  }

  void paint() {
    for (int i = 0; i < kCells; ++i) {
      if (want_[i] == r_.shown_[i]) continue;
      pending_[i] = true;
      groupFor(want_[i]).insert(i);
      ++left_;
    }
    while (left_ > 0) {
      if (eraseAtCursor()) continue;
      if (paintAtCursor()) continue;
      send(cheapestNext());
    }
  }

  void placeCursor(int row, int col) {
    const Renderer::Place& p = r_.place_;
    if (p.known && p.row == row && p.col == col) return;  // a pending wrap still shows the cursor there
    putMove(out_, shortestMove(row, col), row, col);
  }

  // Leaves the terminal's line-drawing set, so that what follows the present reads as text.
  void leaveAlternate() {
    if (alternate_) out_->append(r_.profile_.glyphs.exit);
    alternate_ = false;
  }

 private:
  static int rowOf(int index) { return index / kCols + 1; }
  static int colOf(int index) { return index % kCols + 1; }

  // The index the cursor would write next, for drawing each group in screen order.
  int cursorIndex() const {
    const Renderer::Place& p = r_.place_;
    if (!p.known) return 0;
    const int index = (p.row - 1) * kCols + p.col - 1 + (p.pendingWrap ? 1 : 0);
    return index % kCells;
  }

  static bool fits(const Renderer::Pen& pen, const Way& w) {
    return (w.fg < 0 || w.fg == pen.fg) && (w.bg < 0 || w.bg == pen.bg) && (w.blink < 0 || w.blink == int(pen.blink));
  }

  int glyphLength(std::uint8_t ch) const { return r_.profile_.glyphs[ch].size; }
  Ways waysOf(const CellLook& look) const { return waysOfLook(look, r_.profile_.glyphs.solidBlock); }

  // The cheapest way to show `look` with the pen as it is, if there is one.
  const Way* fittingWay(const Ways& ways, const Renderer::Pen& pen) const {
    const Way* best = nullptr;
    for (int k = 0; k < ways.count; ++k) {
      const Way& w = ways.way[k];
      if (fits(pen, w) && (!best || glyphLength(w.ch) < glyphLength(best->ch))) best = &w;
    }
    return best;
  }

  void putSgrIncremental(Sink& s, Renderer::Pen& pen, const Way& w) const {
    const ColorMode mode = r_.profile_.colorMode;
    bool first = true;
    auto separate = [&] {
      if (!first) s.put(';');
      first = false;
    };
    s.put("\x1b[");
    if (w.fg >= 0 && w.fg != pen.fg) {
      separate();
      putColor(s, mode, w.fg, false);
      pen.fg = w.fg;
    }
    if (w.bg >= 0 && w.bg != pen.bg) {
      separate();
      putColor(s, mode, w.bg, true);
      pen.bg = w.bg;
    }
    if (w.blink == 1 && !pen.blink) {
      separate();
      s.put('5');
      pen.blink = true;
    } else if (w.blink == 0 && pen.blink) {
      separate();
      s.put("25");
      pen.blink = false;
    }
    s.put('m');
  }

  // Blink off by a reset, the colours that are known set again so no knowledge is lost.
  void putSgrReset(Sink& s, Renderer::Pen& pen, const Way& w) const {
    const int fg = w.fg >= 0 ? w.fg : pen.fg;
    const int bg = w.bg >= 0 ? w.bg : pen.bg;
    s.put("\x1b[0");
    if (fg >= 0) {
      s.put(';');
      putColor(s, r_.profile_.colorMode, fg, false);
    }
    if (bg >= 0) {
      s.put(';');
      putColor(s, r_.profile_.colorMode, bg, true);
    }
    s.put('m');
    pen = {fg, bg, false};
  }

  void putSgr(Sink& s, Renderer::Pen& pen, const Way& w) const {
    if (fits(pen, w)) return;
    Renderer::Pen a = pen;
    Sink countA;
    putSgrIncremental(countA, a, w);
    if (w.blink == 0 && pen.blink) {
      Renderer::Pen b = pen;
      Sink countB;
      putSgrReset(countB, b, w);
      if (countB.size() < countA.size()) {
        putSgrReset(s, pen, w);
        return;
      }
    }
    putSgrIncremental(s, pen, w);
  }

  int sgrLength(Renderer::Pen& pen, const Way& w) const {
    Sink count;
    putSgr(count, pen, w);
    return count.size();
  }

  Move shortestMove(int row, int col) const {
    const Renderer::Place& p = r_.place_;
    Move best{cupLength(row, col), Step::Cup};
    if (!p.known) return best;
    if (!p.pendingWrap && p.row == row && p.col == col) return {};
    // A pending wrap is left only by an absolute column; then relative moves are safe again.
    Move h{0, Step::None};
    if (p.pendingWrap || p.col != col) {
      h = {csiLength(col), Step::Cha};
      if (col == 1) {
        h = {1, Step::Cr};
      } else if (!p.pendingWrap) {
        const int dx = col - p.col;
        const Move rel{csiLength(dx > 0 ? dx : -dx), dx > 0 ? Step::Cuf : Step::Cub};
        if (rel.length < h.length) h = rel;
        if (dx < 0 && -dx < h.length) h = {-dx, Step::Bs};
      }
    }
    Move v{0, Step::None};
    if (p.row != row) {
      const int dy = row - p.row;
      v = {csiLength(row), Step::Vpa};
      const Move rel{csiLength(dy > 0 ? dy : -dy), dy > 0 ? Step::Cud : Step::Cuu};
      if (rel.length < v.length) v = rel;
      // Line feeds go from rows above the target only, so none is sent from row 25.
      if (dy > 0 && dy < v.length) v = {dy, Step::Lf};
    }
    if (h.length + v.length < best.length) best = {h.length + v.length, h.first, v.first};
    return best;
  }

  void putStep(Sink& s, Step step, int row, int col) const {
    const Renderer::Place& p = r_.place_;
    auto csi = [&](int n, char final) {
      s.put("\x1b[");
      if (n != 1) s.num(n);
      s.put(final);
    };
    switch (step) {
      case Step::None: return;
      case Step::Cup:
        s.put("\x1b[");
        if (row != 1 || col != 1) s.num(row);
        if (col != 1) {
          s.put(';');
          s.num(col);
        }
        s.put('H');
        return;
      case Step::Cha: return csi(col, 'G');
      case Step::Cuf: return csi(col - p.col, 'C');
      case Step::Cub: return csi(p.col - col, 'D');
      case Step::Bs:
        for (int n = p.col - col; n > 0; --n) s.put('\b');
        return;
      case Step::Cr: return s.put('\r');
      case Step::Vpa: return csi(row, 'd');
      case Step::Cud: return csi(row - p.row, 'B');
      case Step::Cuu: return csi(p.row - row, 'A');
      case Step::Lf:
        for (int n = row - p.row; n > 0; --n) s.put('\n');
        return;
    }
  }

  void putMove(std::string* out, const Move& m, int row, int col) {
    Sink s(out);
    Renderer::Place& p = r_.place_;
    // Each step is relative to where the one before it left the cursor.
    putStep(s, m.first, row, col);
    if (m.first == Step::Cha || m.first == Step::Cuf || m.first == Step::Cub || m.first == Step::Bs ||
        m.first == Step::Cr) {
      p.col = col;
      p.pendingWrap = false;
    }
    if (m.first == Step::Cup) p = {row, col, true, false};
    putStep(s, m.second, row, col);
    p = {row, col, true, false};
  }

  // Bytes to reprint the cells between the cursor and `index` with `pen`, when possible.
  int reprintLength(int index, const Renderer::Pen& pen) const {
    const Renderer::Place& p = r_.place_;
    const int row = rowOf(index), col = colOf(index);
    if (!p.known || p.pendingWrap || p.row != row || col <= p.col || col - p.col > kMaxReprintCells) return kNoRoute;
    int length = 0;
    for (int i = index - (col - p.col); i < index; ++i) {
      const Ways ways = waysOf(want_[i]);  // fittingWay points into it: keep it alive
      const Way* w = fittingWay(ways, pen);
      if (!w) return kNoRoute;
      length += glyphLength(w->ch);
    }
    return length;
  }

  void reprintUpTo(int index) {
    while (cursorIndex() < index) {
      const Ways ways = waysOf(want_[cursorIndex()]);
      putCell(cursorIndex(), *fittingWay(ways, r_.pen_));
    }
  }

  Choice evaluate(int index) const {
    Choice best;
    int bestScore = kNoRoute;
    const Move move = shortestMove(rowOf(index), colOf(index));
    const int reprintBefore = reprintLength(index, r_.pen_);
    const Ways ways = waysOf(want_[index]);
    for (int k = 0; k < ways.count; ++k) {
      const Way& w = ways.way[k];
      Renderer::Pen pen = r_.pen_;
      const int sgr = sgrLength(pen, w);
      const int reprintAfter = sgr > 0 ? reprintLength(index, pen) : kNoRoute;
      Choice c{sgr + glyphLength(w.ch), 0, index, w, Choice::Route::Move};
      int route = move.length;
      if (reprintBefore < route) {
        route = reprintBefore;
        c.route = Choice::Route::ReprintBefore;
      }
      if (reprintAfter < route) {
        route = reprintAfter;
        c.route = Choice::Route::ReprintAfter;
      }
      c.cost += route;
      // Between ways for one cell, what the pen leaves for the cell behind it decides too:
      // a blank in a row of text is cheaper as a block than by two background changes.
      const int score = c.cost + nextCellsCost(index, pen);
      if (score < bestScore) {
        best = c;
        bestScore = score;
      }
    }
    return best;
  }

  // A rough price of the rest of the row's changed cells near `index` with `pen` left as the
  // way leaves it: each cell in its cheapest way from there, unchanged ones reprinted or skipped.
  int nextCellsCost(int index, Renderer::Pen pen) const {
    int cost = 0;
    const int end = std::min(index + kLookaheadCells, (rowOf(index) - 1) * kCols + kCols - 1);
    for (int i = index + 1; i <= end; ++i) {
      const Ways ways = waysOf(want_[i]);
      if (!pending_[i]) {
        const Way* w = fittingWay(ways, pen);
        cost += w ? glyphLength(w->ch) : kShortSkip;
        continue;
      }
      int best = kNoRoute;
      Renderer::Pen bestPen = pen;
      for (int k = 0; k < ways.count; ++k) {
        Renderer::Pen after = pen;
        const int c = sgrLength(after, ways.way[k]) + glyphLength(ways.way[k].ch);
        if (c < best) {
          best = c;
          bestPen = after;
        }
      }
      cost += best;
      pen = bestPen;
    }
    return cost;
  }

  // Bytes to go over `n` unchanged cells: reprinted, or skipped by a move.
  static int gapCost(int n) { return n == 0 ? 0 : std::min(n, csiLength(n)); }

  // Erases blanks from the cursor on, in the pen's background, where that is shorter than
  // printing them: the rest of the screen, the rest of the row, or a run of cells. The cursor
  // stays where it was.
  bool eraseAtCursor() {
    const Renderer::Place& p = r_.place_;
    if (!r_.profile_.backColorErase || !p.known || p.pendingWrap) return false;
    const int index = cursorIndex();
    const CellLook& look = want_[index];
    if (!pending_[index] || look.ch != kBlank || look.bg != r_.pen_.bg) return false;
    const int rowEnd = rowOf(index) * kCols;
    const int runEnd = runEnd_[index];
    int lastPending = index, spaces = 0, gap = 0;
    for (int i = index; i < runEnd; ++i) {
      if (!pending_[i]) {
        ++gap;
        continue;
      }
      spaces += gapCost(gap) + 1;
      gap = 0;
      lastPending = i;
    }
    if (runEnd == rowEnd && sameToEnd_[index]) {
      bool pendingBelow = false;
      for (int i = rowEnd; i < kCells && !pendingBelow; ++i) pendingBelow = pending_[i];
      if (!pendingBelow && spaces <= kEraseToEndLength) return false;
      return erase("\x1b[J", index, kCells);
    }
    if (runEnd == rowEnd) {
      if (spaces <= kEraseToEndLength) return false;
      return erase("\x1b[K", index, rowEnd);
    }
    const int n = lastPending - index + 1;
    // Printed blanks leave the cursor on the next cell; an erase leaves it at the start.
    const int after = lastPending + 1;
    const int onwards = after == runEnd && pending_[after] ? std::min(csiLength(n), csiLength(colOf(after))) : 0;
    if (csiLength(n) + onwards >= spaces) return false;
    std::string ech = "\x1b[";
    if (n != 1) ech += std::to_string(n);
    ech += 'X';
    return erase(ech, index, after);
  }

  bool erase(std::string_view sequence, int from, int to) {
    out_->append(sequence);
    for (int i = from; i < to; ++i) {
      if (!pending_[i]) continue;
      r_.shown_[i] = want_[i];
      pending_[i] = false;
      groupFor(want_[i]).erase(i);
      --left_;
    }
    return true;
  }

  // The cell under the cursor goes first when the pen already suits it: it costs its glyph.
  bool paintAtCursor() {
    const Renderer::Place& p = r_.place_;
    if (!p.known || p.pendingWrap) return false;
    const int index = cursorIndex();
    if (!pending_[index]) return false;
    const Ways ways = waysOf(want_[index]);
    const Way* w = fittingWay(ways, r_.pen_);
    if (!w) return false;
    putCell(index, *w);
    return true;
  }

  // The cheapest of each group's next cell in screen order from the cursor; ties go to the
  // nearest ahead, so a plain screen is drawn top to bottom.
  Choice cheapestNext() const {
    const int from = cursorIndex();
    Choice best;
    for (const CellSet& group : groups_) {
      if (group.empty()) continue;
      const int index = group.firstFrom(from);
      Choice c = evaluate(index);
      c.distance = (index - from + kCells) % kCells;
      if (c.cost < best.cost || (c.cost == best.cost && c.distance < best.distance)) best = c;
    }
    return best;
  }

  void send(const Choice& c) {
    Sink s(out_);
    switch (c.route) {
      case Choice::Route::Move:
        putMove(out_, shortestMove(rowOf(c.index), colOf(c.index)), rowOf(c.index), colOf(c.index));
        putSgr(s, r_.pen_, c.way);
        break;
      case Choice::Route::ReprintBefore:
        reprintUpTo(c.index);
        putSgr(s, r_.pen_, c.way);
        break;
      case Choice::Route::ReprintAfter:
        putSgr(s, r_.pen_, c.way);
        reprintUpTo(c.index);
        break;
    }
    if (c.way.ch == kBlank && eraseAtCursor()) return;
    putCell(c.index, c.way);
  }

  // Prints one cell at the cursor, whose pen already suits `w`. The line-drawing set is entered
  // and left, like the pen, only where a glyph needs the other set.
  void putCell(int index, const Way& w) {
    const Glyph& glyph = r_.profile_.glyphs[w.ch];
    if (glyph.set != Glyph::Set::Either && (glyph.set == Glyph::Set::Alternate) != alternate_) {
      alternate_ = !alternate_;
      out_->append(alternate_ ? r_.profile_.glyphs.enter : r_.profile_.glyphs.exit);
    }
    out_->append(glyph.text());
    r_.shown_[index] = want_[index];
    if (pending_[index]) {
      pending_[index] = false;
      groupFor(want_[index]).erase(index);
      --left_;
    }
    Renderer::Place& p = r_.place_;
    if (p.col == kCols) {
      p.pendingWrap = true;
    } else {
      ++p.col;
    }
  }

  Renderer& r_;
  std::string* out_;
  const std::array<CellLook, kCells>& want_;
  std::array<bool, kCells> pending_{};
  // Only the groups this present meets get a set; distances break every tie, so their order
  // does not matter.
  CellSet& groupFor(const CellLook& look) {
    int& slot = slotOf_[static_cast<std::size_t>(groupOf(look))];
    if (slot < 0) {
      slot = static_cast<int>(groups_.size());
      groups_.emplace_back();
    }
    return groups_[static_cast<std::size_t>(slot)];
  }

  std::vector<CellSet> groups_;
  std::array<int, kGroups> slotOf_ = [] {
    std::array<int, kGroups> none{};
    none.fill(-1);
    return none;
  }();
  int left_ = 0;
  bool alternate_ = false;  // the terminal is in its line-drawing set
  std::array<int, kCells> runEnd_{};      // one past the run of equal looks a cell starts, in its row
  std::array<bool, kCells> sameToEnd_{};  // every cell from here to the end looks alike
};

Renderer::Renderer(const TerminalProfile& profile) : profile_(profile), cursorStyle_(profile) {}

std::string Renderer::present(const Screen& screen, const CursorState& cursor, BlinkPhase phase) {
  std::string out;
  if (!cursor.visible && cursorShown_ != Visibility::Hidden) out += "\x1b[?25l";
  std::array<CellLook, kCells> want;
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kCols; ++c) {
      want[(r - 1) * kCols + c - 1] = lookOf(screen.at(r, c), phase, profile_.glyphs.solidBlock);
    }
  }
  // Whatever set another program left selected, the game's text is drawn in the ordinary one.
  if (!valid_) out += profile_.glyphs.reset;
  RenderPass pass(*this, out, want);
  // Every clear of the screen goes out as an erase, which also wipes the pixel slivers some
  // emulators leave beside block glyphs.
  if (!valid_ || screen.clears() != clearsSeen_) pass.eraseScreen();
  valid_ = true;
  clearsSeen_ = screen.clears();
  pass.paint();
  pass.leaveAlternate();
  if (cursor.visible) {
    pass.placeCursor(std::clamp(cursor.row, 1, kRows), std::clamp(cursor.col, 1, kCols));
    out += cursorStyle_.lookFor(cursor.underlineColor);
    if (cursorShown_ != Visibility::Shown) out += "\x1b[?25h";
  }
  cursorShown_ = cursor.visible ? Visibility::Shown : Visibility::Hidden;
  return out;
}

void Renderer::invalidate() {
  valid_ = false;
  cursorShown_ = Visibility::Unknown;
  cursorStyle_.forget();
}

}  // namespace ruk
