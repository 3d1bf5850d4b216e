// The page's icons, made at build time from the game's own screen: the pyramid of a turn and the
// logo under it, in a bright frame of its colour cycle, each cell drawn as a VGA text screen
// shows its block glyphs.
//   ruk_icon FOLDER   writes FOLDER/icon-192.png and FOLDER/icon-512.png, and the same picture
//                     for masks of any shape in FOLDER/icon-maskable-192.png and -512.png

#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "console/console.hpp"
#include "game/board.hpp"
#include "game/game.hpp"
#include "scenes/logo_cycle.hpp"
#include "terminal/terminal.hpp"
#include "terminal/vga_colors.hpp"

namespace {

using ruk::Duration;

// Draws nowhere; every wait passes at once on its clock.
class StillClock : public ruk::Clock {
 public:
  Duration now() override { return now_; }
  double secondsSinceMidnight() override { return 0; }
  void pass(Duration d) { now_ += d; }

 private:
  Duration now_{};
};

class NoTerminal : public ruk::Terminal {
 public:
  explicit NoTerminal(StillClock& clock) : clock_(clock) {}
  void write(std::string_view) override {}
  std::string read(std::optional<Duration> timeout) override {
    clock_.pass(timeout.value_or(Duration::zero()));
    return {};
  }
  ruk::TerminalSize size() override { return {ruk::kCols, ruk::kRows}; }
  bool takeRedrawRequest() override { return false; }
  void suspend() override {}

 private:
  StillClock& clock_;
};

// The logo's pass reads no winners.
class NoWinners : public ruk::WinnersStore {
 public:
  std::unique_ptr<ruk::ByteSource> open(const std::string&, ruk::KeyWatch&) override { return nullptr; }
  std::unique_ptr<Lock> tryLock(const std::string&) override { return nullptr; }
  void replace(const std::string&, std::string_view) override {}
};

constexpr int kBlockColor = 13;  // the turn screen's blocks
// The part of the turn screen the icon shows: the pyramid's rows and the logo under it.
constexpr int kTopRow = 6;
constexpr int kBottomRow = 19;
constexpr int kLeftCol = 30;
constexpr int kRightCol = 46;
constexpr int kLogoTopRow = 17;
constexpr double kFill = 0.84;  // of the icon's side, the rest a black margin
// A mask may cut the icon down to a circle of this diameter (of the side): the whole picture
// stands inside it.
constexpr double kMaskSafeZone = 0.8;

// The turn screen's pyramid, and the logo in the brightest frame of a whole cycle.
ruk::Screen turnScreen() {
  StillClock clock;
  NoTerminal terminal(clock);
  ruk::Console console(terminal, clock, ruk::ColorMode::TrueColor);
  NoWinners winners;
  ruk::Game game(console, winners);
  ruk::Screen best;
  int bestLight = -1;
  for (int pass = 0; pass < 26; ++pass) {
    ruk::logoPass(game, ruk::LogoInstance::Turn);
    int light = 0;
    for (int row = kLogoTopRow; row < kLogoTopRow + 3; ++row) {
      for (int col = kLeftCol; col <= kRightCol; ++col) {
        const ruk::Cell& cell = console.screen().at(row, col);
        const std::uint32_t rgb = ruk::vgaRgb(cell.fg % 16);
        if (cell.ch != ' ') light += (rgb >> 16 & 0xFF) + (rgb >> 8 & 0xFF) + (rgb & 0xFF);
      }
    }
    if (light > bestLight) {
      bestLight = light;
      best = console.screen();
    }
  }
  best.setColor(kBlockColor, 0);
  for (int r = 1; r <= ruk::kPyramidRows; ++r) {
    for (int i = 1; i <= r; ++i) {
      best.locate(ruk::screenRowOf(r), ruk::screenColumnOf(r, i));
      best.put("\xDB");
    }
  }
  return best;
}

// Which eighths of a cell (8 wide, 16 high) a block glyph fills; other glyphs draw nothing.
struct Fill {
  int left, top, right, bottom;  // in eighths of the width, sixteenths of the height
};

std::optional<Fill> glyphFill(std::uint8_t ch) {
  switch (ch) {
    case 0xDB: return Fill{0, 0, 8, 16};  // █
    case 0xDF: return Fill{0, 0, 8, 8};   // ▀
    case 0xDC: return Fill{0, 8, 8, 16};  // ▄
    case 0xFE: return Fill{1, 4, 7, 12};  // ■
    default: return std::nullopt;
  }
}

// Palette indices, one byte a pixel, black around the cells; `maskable`: the picture within the
// mask's safe circle.
std::vector<std::uint8_t> rasterize(const ruk::Screen& screen, int side, bool maskable) {
  const int cols = kRightCol - kLeftCol + 1;
  const int rows = kBottomRow - kTopRow + 1;
  // A cell is unit × 2 units.
  const int unit = static_cast<int>(maskable ? side * kMaskSafeZone / std::hypot(cols, 2 * rows)
                                             : side * kFill / std::max(cols, 2 * rows));
  const int left = (side - cols * unit) / 2;
  const int top = (side - rows * 2 * unit) / 2;
  std::vector<std::uint8_t> pixels(static_cast<size_t>(side) * side, 0);
  for (int row = kTopRow; row <= kBottomRow; ++row) {
    for (int col = kLeftCol; col <= kRightCol; ++col) {
      const ruk::Cell& cell = screen.at(row, col);
      const std::optional<Fill> fill = glyphFill(cell.ch);
      if (!fill) continue;
      const int x0 = left + (col - kLeftCol) * unit;
      const int y0 = top + (row - kTopRow) * 2 * unit;
      for (int y = y0 + fill->top * unit / 8; y < y0 + fill->bottom * unit / 8; ++y) {
        for (int x = x0 + fill->left * unit / 8; x < x0 + fill->right * unit / 8; ++x) {
          pixels[static_cast<size_t>(y) * side + x] = cell.fg % 16;
        }
      }
    }
  }
  return pixels;
}

// ---- PNG: a palette image, compressed with fixed Huffman codes and runs of one byte ---------

class BitWriter {
 public:
  void bits(std::uint32_t value, int count) {  // least significant bit first
    for (int i = 0; i < count; ++i) {
      if (used_ == 0) out_.push_back(0);
      out_.back() |= static_cast<std::uint8_t>(((value >> i) & 1) << used_);
      used_ = (used_ + 1) % 8;
    }
  }
  void code(std::uint32_t code, int count) {  // Huffman codes go most significant bit first
    for (int i = count - 1; i >= 0; --i) bits(code >> i & 1, 1);
  }
  std::vector<std::uint8_t>& bytes() { return out_; }

 private:
  std::vector<std::uint8_t> out_;
  int used_ = 0;
};

void literal(BitWriter& w, int symbol) {
  if (symbol < 144) w.code(0x30 + symbol, 8);
  else if (symbol < 256) w.code(0x190 + symbol - 144, 9);
  else if (symbol < 280) w.code(symbol - 256, 7);
  else w.code(0xC0 + symbol - 280, 8);
}

// A copy of the byte before, `length` (3–258) times over.
void repeatLast(BitWriter& w, int length) {
  static constexpr std::array<int, 29> kBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  static constexpr std::array<int, 29> kExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  int i = 28;
  while (kBase[i] > length) --i;
  literal(w, 257 + i);
  w.bits(length - kBase[i], kExtra[i]);
  w.code(0, 5);  // distance 1
}

std::vector<std::uint8_t> deflate(const std::vector<std::uint8_t>& data) {
  BitWriter w;
  w.bits(1, 1);  // the last block
  w.bits(1, 2);  // fixed Huffman codes
  for (size_t i = 0; i < data.size();) {
    literal(w, data[i]);
    size_t run = 1;
    while (i + run < data.size() && data[i + run] == data[i]) ++run;
    size_t left = run - 1;
    while (left >= 3) {
      const int length = static_cast<int>(std::min<size_t>(left, 258));
      repeatLast(w, length);
      left -= length;
    }
    for (; left > 0; --left) literal(w, data[i]);
    i += run;
  }
  literal(w, 256);  // end of block
  return std::move(w.bytes());
}

std::uint32_t crc32(const std::uint8_t* data, size_t size, std::uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

void bigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void chunk(std::vector<std::uint8_t>& png, const char (&type)[5], const std::vector<std::uint8_t>& body) {
  bigEndian(png, static_cast<std::uint32_t>(body.size()));
  const size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), body.begin(), body.end());
  bigEndian(png, crc32(png.data() + start, png.size() - start));
}

std::vector<std::uint8_t> png(const std::vector<std::uint8_t>& pixels, int side) {
  std::vector<std::uint8_t> rows;  // each row after its filter byte, 0: none
  for (int y = 0; y < side; ++y) {
    rows.push_back(0);
    rows.insert(rows.end(), pixels.begin() + static_cast<std::ptrdiff_t>(y) * side,
                pixels.begin() + static_cast<std::ptrdiff_t>(y + 1) * side);
  }
  std::vector<std::uint8_t> zlib = {0x78, 0x01};
  const std::vector<std::uint8_t> compressed = deflate(rows);
  zlib.insert(zlib.end(), compressed.begin(), compressed.end());
  std::uint32_t a = 1, b = 0;  // Adler-32
  for (std::uint8_t byte : rows) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  bigEndian(zlib, b << 16 | a);

  std::vector<std::uint8_t> header;
  bigEndian(header, side);
  bigEndian(header, side);
  header.insert(header.end(), {8, 3, 0, 0, 0});  // 8 bits, palette, no interlace
  std::vector<std::uint8_t> palette;
  for (int vga = 0; vga < 16; ++vga) {
    const std::uint32_t rgb = ruk::vgaRgb(vga);
    palette.insert(palette.end(), {std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb)});
  }

  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  chunk(out, "IHDR", header);
  chunk(out, "PLTE", palette);
  chunk(out, "IDAT", zlib);
  chunk(out, "IEND", {});
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: ruk_icon FOLDER\n";
    return 2;
  }
  const ruk::Screen screen = turnScreen();
  for (bool maskable : {false, true}) {
    for (int side : {192, 512}) {
      const std::string path =
          std::string(argv[1]) + (maskable ? "/icon-maskable-" : "/icon-") + std::to_string(side) + ".png";
      const std::vector<std::uint8_t> bytes = png(rasterize(screen, side, maskable), side);
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      if (!out.flush()) {
        std::cerr << "ruk_icon: cannot write " << path << "\n";
        return 1;
      }
    }
  }
  return 0;
}
