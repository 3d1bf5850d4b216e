// Line input through the real decoder and console on the fake terminal and virtual clock:
// fed any bytes at any times, every line obeys the value rules and no raw control byte
// reaches the terminal; fed editing keys, the lines are those a plain model of the editor
// and of the value rules gives, and so are the beeps. The first byte of an input picks which
// of the two it is (even: any bytes, odd: editing keys), so each run does one of them.
//
// The window fits the screen (one too small would drop the keys typed meanwhile), and every
// frame goes to a screen of cells, as on the Windows console, where the renderer plans none:
// most of an input's frames are redraws of a screen that scrolled, each far dearer to plan than
// the line input is to run, and the renderer's own tests check its frames. The last screen is
// drawn by the renderer, and what reached the terminal is checked, once at the end.
#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.hpp"
#include "support/fake_terminal.hpp"

namespace {

using namespace std::chrono_literals;
using namespace std::string_view_literals;
using ruk::test::FakeTerminal;
using ruk::test::ScriptEnded;
using ruk::test::VirtualClock;

constexpr int kMaxGapMs = 60;          // spans the lone-Esc timeout
// Bytes per simulated read(): a few, as keys are typed, or a burst, as a paste or a held key
// brings them.
constexpr std::size_t kMaxTypedRead = 16;
constexpr std::size_t kMaxBurstRead = 2048;
constexpr int kMaxLines = 16;
constexpr std::size_t kMaxLine = ruk::Console::kMaxLine;
constexpr auto kPastEscTimeout = 60ms;

// What reaches the terminal: the console's own sequences and glyphs, never a raw control
// byte from the input. Its sequences are CSI ones and OSC ones of printable text (the cursor's
// colour); BEL is the beep, and BS, CR and LF are cursor moves. A cell's byte 0x08, 0x0A or
// 0x0D goes out as its glyph, so these three raw are the console's own.
void checkOutput(const std::string& out) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto b = static_cast<unsigned char>(out[i]);
    if (b == 0x1b && i + 1 < out.size() && out[i + 1] == '[') {
      i += 2;
      while (i < out.size() && (static_cast<unsigned char>(out[i]) < 0x40 || out[i] > 0x7e)) ++i;
      if (i >= out.size()) std::abort();
    } else if (b == 0x1b && i + 1 < out.size() && out[i + 1] == ']') {
      for (i += 2; i < out.size() && out[i] != '\a' && out[i] != '\x1b'; ++i) {
        if (static_cast<unsigned char>(out[i]) < 0x20) std::abort();
      }
      if (i >= out.size()) std::abort();
      if (out[i] == '\x1b' && (++i >= out.size() || out[i] != '\\')) std::abort();
    } else if ((b < 0x20 && b != '\a' && b != '\b' && b != '\r' && b != '\n') || b == 0x7f) {
      std::abort();
    }
  }
}

// The rules every value of a line obeys, whatever was typed: at most 255 bytes, no control
// byte (Tab became blanks, the rest beeped); either the text between double quotes, which
// holds none, or a line without a comma and without blanks around it.
void checkValue(const std::string& v) {
  if (v.size() > kMaxLine) std::abort();
  for (char c : v) {
    if (static_cast<unsigned char>(c) < 0x20) std::abort();
  }
  if (v.empty()) return;
  const bool fromQuotes = v.find('"') == std::string::npos;
  const bool plain = v.front() != ' ' && v.front() != '"' && v.back() != ' ' && v.find(',') == std::string::npos;
  if (!fromQuotes && !plain) std::abort();
}

void checkCursor(const ruk::Console& console) {
  const ruk::Screen& s = console.screen();
  if (s.row() < 1 || s.row() > ruk::kRows || s.col() < 1 || s.col() > ruk::kCols + 1) std::abort();
}

// The fake terminal, drawing cells until the last screen.
class CellTerminal : public FakeTerminal, public ruk::CellScreen {
 public:
  using FakeTerminal::FakeTerminal;
  ruk::CellScreen* cellScreen() override { return cells ? this : nullptr; }
  void show(const ruk::Screen&, const ruk::CursorState&, ruk::BlinkPhase, const ruk::ScreenPlacement&) override {}
  bool cells = true;
};

// 256 colours and erases in the pen's background: the last screen goes out as one erase and
// the cells that differ from it. No cursor sequences, whose BEL would count as a beep.
ruk::TerminalProfile terminalProfile() {
  ruk::TerminalProfile profile;
  profile.colorMode = ruk::ColorMode::Palette256;
  profile.backColorErase = true;
  return profile;
}

struct Rig {
  // Draws the screen as it stands through the renderer, whole, and checks everything that
  // reached the terminal.
  void drawLast() {
    term.cells = false;
    term.resize(ruk::kCols, ruk::kRows);
    console.present();
    checkOutput(term.output);
  }

  VirtualClock clock;
  CellTerminal term{clock};
  ruk::Console console{term, clock, terminalProfile()};
};

void anyBytes(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  Rig rig;
  CellTerminal& term = rig.term;
  ruk::Console& console = rig.console;
  console.setColor(in.ConsumeIntegralInRange<int>(0, 31), in.ConsumeIntegralInRange<int>(0, 7));
  console.locate(in.ConsumeIntegralInRange<int>(1, 25), in.ConsumeIntegralInRange<int>(1, 80));

  ruk::Duration at{};
  while (in.remaining_bytes() > 0) {
    at += std::chrono::milliseconds(in.ConsumeIntegralInRange<int>(0, kMaxGapMs));
    const std::size_t read = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::size_t>(1, kMaxTypedRead)
                                              : in.ConsumeIntegralInRange<std::size_t>(kMaxTypedRead + 1, kMaxBurstRead);
    term.typeAt(at, in.ConsumeBytesAsString(read));
  }
  try {
    for (int i = 0; i < kMaxLines; ++i) {
      checkValue(console.readLine());
      checkCursor(console);
    }
  } catch (const ScriptEnded&) {
  } catch (const ruk::BreakRequested&) {
  }
  checkCursor(console);
  rig.drawLast();
}

// --- editing keys against a model -----------------------------------------------------------

// The line being typed, as the editing keys are described to the player.
struct LineModel {
  std::string text;
  std::size_t cursor = 0;
  bool insert = false;  // off at first: typing overwrites
  int beeps = 0;

  bool type(char c) {
    const bool grows = insert || cursor == text.size();
    if (grows && text.size() >= kMaxLine) {
      ++beeps;
      return false;
    }
    if (grows) {
      text.insert(cursor, 1, c);
    } else {
      text[cursor] = c;
    }
    ++cursor;
    return true;
  }
  void tab() {
    do {
      if (!type(' ')) return;
    } while (cursor % 8 != 0);
  }
};

// The value of an entered line, or nothing when it is refused ("Redo from start").
std::optional<std::string> modelValue(std::string line) {
  line.erase(0, line.find_first_not_of(' ') == std::string::npos ? line.size() : line.find_first_not_of(' '));
  if (line.empty()) return std::string();
  if (line[0] == '"') {
    const std::size_t close = line.find('"', 1);
    if (close == std::string::npos) return line.substr(1);
    for (std::size_t i = close + 1; i < line.size(); ++i) {
      if (line[i] != ' ') return std::nullopt;
    }
    return line.substr(1, close - 1);
  }
  if (line.find(',') != std::string::npos) return std::nullopt;
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

enum class Edit { Type, Backspace, Left, Right, Home, End, Insert, Delete, CtrlEnd, Tab, Esc, Nothing, Beep, Enter };

struct EditKey {
  std::string_view bytes;
  Edit edit;
  char typed = 0;  // for Edit::Type
};

// Editing keys as an xterm sends them, and keys that must do nothing or beep. An input byte
// outside printable ASCII picks the entry at its value modulo the size, so a few entries sit
// where their own byte is (Backspace 0x08, Tab 0x09, Enter 0x0D, Esc 0x1B) and seeds can be
// written by hand.
constexpr EditKey kEditKeys[] = {
    {"\x1b[3~"sv, Edit::Delete},   {"\x1b[H"sv, Edit::Home},       {"\x1b[D"sv, Edit::Left},
    {"\x1b[2~"sv, Edit::Insert},   {"\x1b[1;5F"sv, Edit::CtrlEnd}, {"\x1b[F"sv, Edit::End},
    {"\x1b"sv, Edit::Esc},         {"\x01"sv, Edit::Beep},         {"\x08"sv, Edit::Backspace},
    {"\t"sv, Edit::Tab},           {"\x1b[C"sv, Edit::Right},      {"\x1b[1~"sv, Edit::Home},
    {"\x1b[4~"sv, Edit::End},      {"\r"sv, Edit::Enter},          {"\x1bOP"sv, Edit::Nothing},
    {"\x1b[5~"sv, Edit::Nothing},  {"\x1b[A"sv, Edit::Nothing},    {"\xe2\x82\xac"sv, Edit::Beep},
    {"\xc3\xa4"sv, Edit::Type, '\x84'}, {"\xc3\x96"sv, Edit::Type, '\x99'}, {"\x7f"sv, Edit::Backspace},
};

// Printable ASCII is typed as itself; any other byte is an entry of the table.
EditKey keyOf(std::uint8_t b) {
  static const std::string kPrintable = [] {
    std::string all;
    for (int c = 0; c < 0x80; ++c) all += static_cast<char>(c);
    return all;
  }();
  if (b >= 0x20 && b < 0x7F) return {std::string_view(kPrintable).substr(b, 1), Edit::Type, static_cast<char>(b)};
  return kEditKeys[b % std::size(kEditKeys)];
}

void apply(LineModel& line, const EditKey& key, std::vector<std::string>& values) {
  switch (key.edit) {
    case Edit::Type: line.type(key.typed); break;
    case Edit::Backspace:
      if (line.cursor > 0) line.text.erase(--line.cursor, 1);
      break;
    case Edit::Left: if (line.cursor > 0) --line.cursor; break;
    case Edit::Right: if (line.cursor < line.text.size()) ++line.cursor; break;
    case Edit::Home: line.cursor = 0; break;
    case Edit::End: line.cursor = line.text.size(); break;
    case Edit::Insert: line.insert = !line.insert; break;
    case Edit::Delete:
      if (line.cursor < line.text.size()) line.text.erase(line.cursor, 1);
      break;
    case Edit::CtrlEnd: line.text.resize(line.cursor); break;
    case Edit::Tab: line.tab(); break;
    case Edit::Esc:
      line.text.clear();
      line.cursor = 0;
      break;
    case Edit::Nothing: break;
    case Edit::Beep: ++line.beeps; break;
    case Edit::Enter: {
      if (std::optional<std::string> v = modelValue(line.text)) values.push_back(*v);
      const int beeps = line.beeps;
      line = LineModel{};  // a refused line is typed again from scratch
      line.beeps = beeps;
      break;
    }
  }
}

void editingKeys(const std::uint8_t* data, std::size_t size) {
  Rig rig;
  CellTerminal& term = rig.term;
  ruk::Console& console = rig.console;
  if (size > 0) console.locate(1 + data[0] % ruk::kRows, 1 + data[size - 1] % ruk::kCols);

  LineModel line;
  std::vector<std::string> want;
  ruk::Duration at{};
  std::string read;  // keys typed quickly arrive in one read
  constexpr std::size_t kMaxKeys = 4000;
  for (std::size_t i = 0; i < size && i < kMaxKeys && want.size() < static_cast<std::size_t>(kMaxLines); ++i) {
    const EditKey key = keyOf(data[i]);
    read += key.bytes;
    apply(line, key, want);
    // A lone Esc is told from a sequence by the silence behind it.
    const bool lone = key.edit == Edit::Esc;
    if (lone || key.edit == Edit::Enter) {
      term.typeAt(at, std::exchange(read, std::string()));
      at += lone ? kPastEscTimeout : 1ms;
    }
  }
  if (!read.empty()) term.typeAt(at, read);
  std::vector<std::string> got;
  try {
    for (;;) {
      got.push_back(console.readLine());
      checkCursor(console);
    }
  } catch (const ScriptEnded&) {
  }
  // The keys here come from a fixed table; any bytes on the screen are anyBytes' to draw.
  checkOutput(term.output);
  if (got != want) std::abort();
  int beeps = 0;
  for (char c : term.output) beeps += c == '\a';
  if (beeps != line.beeps) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if (data[0] % 2 == 0) {
    anyBytes(data + 1, size - 1);
  } else {
    editingKeys(data + 1, size - 1);
  }
  return 0;
}
