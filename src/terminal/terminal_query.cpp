#include "terminal/terminal_query.hpp"

#include <algorithm>
#include <charconv>

#include "terminal/cursor_style.hpp"

namespace ruk {

namespace {

using namespace std::literals;

constexpr char kEsc = '\x1b';
constexpr std::string_view kVersionQuery = "\x1b[>q";      // XTVERSION
constexpr std::string_view kSecondaryQuery = "\x1b[>c";    // secondary device attributes
constexpr std::string_view kDirectColorQuery = "\x1bP+q524742;5463\x1b\\";  // XTGETTCAP RGB, Tc (hex)
constexpr std::string_view kCursorStyleQuery = "\x1bP$q q\x1b\\";         // DECRQSS DECSCUSR
constexpr std::string_view kPrimaryQuery = "\x1b[c";       // primary device attributes: the closing one
constexpr std::size_t kMaxVersionBytes = 64;
constexpr int kXtermDirectColorPatch = 331;  // xterm's first patch with direct colour
constexpr int kVteTrueColorVersion = 3600;   // VTE 0.36
// The first parameter of the secondary device attributes, where it names the emulator.
constexpr int kRxvtUnicodeId = 85;  // 'U'
constexpr int kMlTermId = 24;
constexpr int kVteId = 65;

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

std::optional<int> number(std::string_view text) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "41;379;0" as numbers, an empty field as 0 (kitty ends its list with ';').
std::optional<std::vector<int>> numbers(std::string_view text) {
  std::vector<int> out;
  while (!text.empty()) {
    const std::size_t semi = std::min(text.find(';'), text.size());
    const std::string_view field = text.substr(0, semi);
    const std::optional<int> n = field.empty() ? 0 : number(field);
    if (!n) return std::nullopt;
    out.push_back(*n);
    text.remove_prefix(std::min(semi + 1, text.size()));
  }
  return out;
}

std::optional<std::string> fromHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
    if (ec != std::errc{} || end != hex.data() + i + 2) return std::nullopt;
    out += static_cast<char>(value);
  }
  return out;
}

bool plainText(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// The colour mode the answers vouch for: 24-bit where the terminal draws it exactly, 256 where
// it draws 24-bit colour through a palette of 256 (mlterm).
ColorMode modeFromAnswers(const TerminalAnswers& a, std::string_view term) {
  if (!a.directColor.empty()) return ColorMode::TrueColor;
  if (a.version) {
    const std::string_view v = *a.version;
    if (startsWith(v, "XTerm(")) {
      const std::string_view patch = v.substr(6, v.find(')') - 6);
      return number(patch).value_or(0) >= kXtermDirectColorPatch ? ColorMode::TrueColor : ColorMode::Palette256;
    }
    for (std::string_view name : {"kitty("sv, "foot("sv, "Konsole "sv, "WezTerm "sv, "iTerm2 "sv, "ghostty "sv}) {
      if (startsWith(v, name)) return ColorMode::TrueColor;
    }
  }
  if (a.secondary && !a.secondary->empty()) {
    const std::vector<int>& da = *a.secondary;
    if (da[0] == kRxvtUnicodeId) return ColorMode::TrueColor;
    if (da[0] == kMlTermId) return ColorMode::Palette256;
    if (da[0] == kVteId && da.size() >= 2) return da[1] >= kVteTrueColorVersion ? ColorMode::TrueColor : ColorMode::Palette256;
    // alacritty answers as a VT100 of its version, as others may: only with TERM naming it.
    if (startsWith(term, "alacritty") && da.size() == 3 && da[0] == 0 && da[2] == 1) return ColorMode::TrueColor;
  }
  // st answers nothing but the primary attributes, as a VT102: only with TERM naming it.
  if ((term == "st" || startsWith(term, "st-")) && !a.version && !a.secondary && a.primary == "6") {
    return ColorMode::TrueColor;
  }
  return ColorMode::Ansi16;
}

}  // namespace

std::string terminalQuestion(bool askColor, bool askCursor) {
  std::string q(kVersionQuery);
  q += kSecondaryQuery;
  if (askColor) q += kDirectColorQuery;
  if (askCursor) q += kCursorStyleQuery;
  q += kPrimaryQuery;
  return q;
}

void AnswerReader::feed(std::string_view bytes) {
  pending_ += bytes;
  std::string_view rest = pending_;
  while (!rest.empty()) {
    const std::size_t esc = rest.find(kEsc);
    keys_ += rest.substr(0, esc);
    if (esc == std::string_view::npos) {
      rest = {};
      break;
    }
    rest.remove_prefix(esc);
    const std::size_t n = sequence(rest);
    if (n == 0) break;  // not whole yet
    rest.remove_prefix(n);
  }
  pending_ = std::string(rest);
}

void AnswerReader::finish() {
  keys_ += pending_;
  pending_.clear();
}

std::string AnswerReader::takeKeys() { return std::exchange(keys_, {}); }

std::size_t AnswerReader::sequence(std::string_view rest) {
  // `rest` starts with Esc. Anything that is not an answer goes to the keys as it is, and so
  // does a sequence that has not ended within kMaxAnswerBytes, wherever the reads cut it.
  if (rest.size() < 2) return 0;
  const std::string_view head = rest.substr(0, kMaxAnswerBytes);
  const bool cutShort = rest.size() < kMaxAnswerBytes;
  const auto asKeys = [&](std::size_t n) {
    keys_ += rest.substr(0, n);
    return n;
  };
  if (rest[1] == '[') {
    std::size_t i = 2;
    while (i < head.size() && head[i] >= 0x20 && head[i] <= 0x3F) ++i;
    if (i == head.size()) return cutShort ? 0 : asKeys(i);
    if (head[i] < 0x40 || head[i] > 0x7E) return asKeys(i);  // broken: the decoder drops it
    const std::string_view params = head.substr(2, i - 2);
    if (head[i] != 'c' || params.empty() || (params[0] != '?' && params[0] != '>')) return asKeys(i + 1);
    answering_ = true;
    if (params[0] == '?') {
      answers_.primary = std::string(params.substr(1));
    } else if (std::optional<std::vector<int>> da = numbers(params.substr(1))) {
      answers_.secondary = std::move(da);
    }
    return i + 1;
  }
  if (rest[1] == 'P') {
    const std::size_t st = head.find("\x1b\\", 2);
    if (st == std::string_view::npos) return cutShort ? 0 : asKeys(head.size());
    answering_ = true;
    controlString(head.substr(2, st - 2));
    return st + 2;
  }
  return asKeys(1);
}

void AnswerReader::controlString(std::string_view body) {
  if (startsWith(body, ">|")) {
    const std::string_view version = body.substr(2);
    if (version.size() <= kMaxVersionBytes && plainText(version)) answers_.version = std::string(version);
  } else if (startsWith(body, "1+r")) {
    // Each capability the terminal has: its name in hex, then "=" and its value in hex.
    std::string_view caps = body.substr(3);
    while (!caps.empty()) {
      const std::size_t semi = std::min(caps.find(';'), caps.size());
      const std::string_view cap = caps.substr(0, semi);
      const std::optional<std::string> name = fromHex(cap.substr(0, cap.find('=')));
      if (name && (*name == "RGB" || *name == "Tc")) answers_.directColor.push_back(*name);
      caps.remove_prefix(std::min(semi + 1, caps.size()));
    }
  } else if (startsWith(body, "1$r") && body.ends_with(" q")) {
    const int style = cursorShapeStyle("\x1b[" + std::string(body.substr(3)));
    if (style >= 0) answers_.cursorStyle = style;
  }
  // Any other string (a refusal such as "0+r", or no answer of ours) tells nothing.
}

void applyAnswers(const TerminalAnswers& answers, const Environment& env, TerminalProfile& profile) {
  const std::string* term = lookup(env, "TERM");
  profile.colorMode = std::max(profile.colorMode, modeFromAnswers(answers, term ? *term : ""));
  // Put back exactly the style the terminal had, where the game may change it.
  if (answers.cursorStyle && !profile.cursorUnderline.empty()) {
    profile.cursorShapeReset = "\x1b[" + std::to_string(*answers.cursorStyle) + " q";
  }
}

std::string askTerminal(Terminal& terminal, Clock& clock, const Environment& env, TerminalProfile& profile) {
  const std::string* term = lookup(env, "TERM");
  if (term && (*term == "linux" || startsWith(*term, "linux-"))) return {};
  terminal.write(terminalQuestion(profile.colorMode != ColorMode::TrueColor, !profile.cursorUnderline.empty()));
  AnswerReader reader;
  const Duration start = clock.now();
  for (Duration now = start; !reader.answered(); now = clock.now()) {
    const Duration deadline = start + (reader.answering() ? kAnsweringBound : kSilentBound);
    if (now >= deadline) break;
    reader.feed(terminal.read(deadline - now));
    // Nothing is drawn yet: the stop needs no screen of its own.
    if (terminal.takeStopRequest()) terminal.suspend();
  }
  reader.finish();
  applyAnswers(reader.answers(), env, profile);
  return reader.takeKeys();
}

}  // namespace ruk
