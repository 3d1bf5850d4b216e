#include "terminal/terminal_query.hpp"

#include <algorithm>
#include <cctype>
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
constexpr std::string_view kCursorColorQuery = "\x1b]12;?\x07";           // OSC 12: the cursor's colour
constexpr std::string_view kPrimaryQuery = "\x1b[c";       // primary device attributes: the closing one
constexpr char kBel = '\x07';
// The 8-bit controls that begin an answer (DCS, CSI, OSC) and end a string (ST); in UTF-8 the
// same code points follow 0xC2.
constexpr unsigned char kC1Dcs = 0x90, kC1Csi = 0x9B, kC1St = 0x9C, kC1Osc = 0x9D;
constexpr unsigned char kUtf8C1Lead = 0xC2;
constexpr std::string_view kCursorColorAnswer = "12;";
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

// "rgb:" and three fields of one to four hex digits, as terminals name a colour: nothing else
// that could act when it is sent back.
bool colorSpec(std::string_view text) {
  constexpr std::string_view kRgb = "rgb:";
  if (!startsWith(text, kRgb)) return false;
  text.remove_prefix(kRgb.size());
  for (int field = 0; field < 3; ++field) {
    std::size_t digits = 0;
    while (digits < text.size() && std::isxdigit(static_cast<unsigned char>(text[digits]))) ++digits;
    if (digits < 1 || digits > 4) return false;
    text.remove_prefix(digits);
    if (field < 2) {
      if (text.empty() || text[0] != '/') return false;
      text.remove_prefix(1);
    }
  }
  return text.empty();
}

bool plainText(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// The colour mode the answers vouch for: 24-bit where the terminal draws it exactly, 256 where
// only older versions of it do.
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
    if (da[0] == kMlTermId) return ColorMode::TrueColor;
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

std::string terminalQuestion(bool askColor, bool askCursor, bool askCursorColor) {
  std::string q(kVersionQuery);
  q += kSecondaryQuery;
  if (askColor) q += kDirectColorQuery;
  if (askCursor) q += kCursorStyleQuery;
  if (askCursorColor) q += kCursorColorQuery;
  q += kPrimaryQuery;
  return q;
}

void AnswerReader::feed(std::string_view bytes) {
  for (const char c : bytes) byte(c);
}

void AnswerReader::begin(State kind) {
  state_ = kind;
  body_.clear();
  dropped_ = raw8Bit_ = utf8Lead_ = stringEscape_ = false;
  previous_ = 0;
}

void AnswerReader::byte(char c) {
  const auto b = static_cast<unsigned char>(c);
  const auto c1Kind = [](unsigned char x) { return x == kC1Csi ? State::Csi : x == kC1Dcs ? State::Dcs : State::Osc; };
  const bool c1Introducer = b == kC1Csi || b == kC1Dcs || b == kC1Osc;
  switch (state_) {
    case State::Ground:
      if (c == kEsc) {
        state_ = State::Escape;
      } else if (c1Introducer) {
        begin(c1Kind(b));
        raw8Bit_ = true;
      } else if (b == kUtf8C1Lead) {
        state_ = State::C1Lead;
      } else {
        key(std::string_view(&c, 1));
      }
      return;
    case State::C1Lead:
      if (c1Introducer) {
        begin(c1Kind(b));
        utf8Lead_ = true;
        return;
      }
      state_ = State::Ground;
      key("\xc2");
      return byte(c);
    case State::Escape:
      if (c == '[' || c == 'P' || c == ']') {
        begin(c == '[' ? State::Csi : c == 'P' ? State::Dcs : State::Osc);
        return;
      }
      state_ = State::Ground;
      key("\x1b");
      return byte(c);
    case State::Csi:
      if (b >= 0x40 && b <= 0x7E) return endCsi(c);
      if (c == kEsc) {
        state_ = State::Escape;  // a sequence cut short by another: dropped
        return;
      }
      // A control inside a sequence never acts, and makes it no answer.
      if (b < 0x20 || b == 0x7F || b >= 0x80 || body_.size() >= kMaxAnswerBytes) dropped_ = true;
      if (!dropped_) body_ += c;
      return;
    case State::Dcs:
    case State::Osc:
      if (stringEscape_) {
        stringEscape_ = false;
        if (c == '\\') return endString();
        state_ = State::Escape;  // a string cut short by another sequence: dropped
        return byte(c);
      }
      if (c == kEsc) {
        stringEscape_ = true;
        return;
      }
      if ((c == kBel && state_ == State::Osc) || (b == kC1St && raw8Bit_)) return endString();
      if (b == kC1St && utf8Lead_ && previous_ == kUtf8C1Lead) {
        if (!dropped_ && !body_.empty()) body_.pop_back();
        return endString();
      }
      previous_ = b;
      if (b < 0x20 || b == 0x7F || body_.size() >= kMaxAnswerBytes) dropped_ = true;
      if (!dropped_) body_ += c;
      return;
  }
}

void AnswerReader::endCsi(char final) {
  state_ = State::Ground;
  const std::string_view params = body_;
  if (dropped_) return;
  if (final != 'c' || params.empty() || (params[0] != '?' && params[0] != '>')) {
    // No answer: a key's sequence, which the key decoder reads or drops whole.
    key("\x1b[" + body_ + final);
    return;
  }
  answering_ = true;
  if (params[0] == '?') {
    answers_.primary = std::string(params.substr(1));
  } else if (std::optional<std::vector<int>> da = numbers(params.substr(1))) {
    answers_.secondary = std::move(da);
  }
}

void AnswerReader::endString() {
  const State kind = state_;
  state_ = State::Ground;
  if (dropped_) return;
  answering_ = true;
  if (kind == State::Dcs) {
    controlString(body_);
  } else if (startsWith(body_, kCursorColorAnswer) && colorSpec(std::string_view(body_).substr(kCursorColorAnswer.size()))) {
    answers_.cursorColor = body_.substr(kCursorColorAnswer.size());
  }
}

void AnswerReader::finish() {
  // The key decoder finishes a sequence begun, or drops the rest of a string whole.
  switch (state_) {
    case State::Ground: break;
    case State::C1Lead: key("\xc2"); break;
    case State::Escape: key("\x1b"); break;
    case State::Csi:
      if (!dropped_) key("\x1b[" + body_);
      break;
    case State::Dcs:
    case State::Osc: key(std::string(state_ == State::Dcs ? "\x1bP" : "\x1b]") + (stringEscape_ ? "\x1b" : "")); break;
  }
  begin(State::Ground);
}

void AnswerReader::key(std::string_view bytes) {
  keys_.append(bytes.substr(0, kMaxKeyBytes - std::min(keys_.size(), kMaxKeyBytes)));
}

std::string AnswerReader::takeKeys() { return std::exchange(keys_, {}); }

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
  cursorFromAnswers(answers.cursorStyle, answers.cursorColor, profile);
}

std::string askTerminal(Terminal& terminal, Clock& clock, const Environment& env, TerminalProfile& profile) {
  const std::string* term = lookup(env, "TERM");
  if (term && (*term == "linux" || startsWith(*term, "linux-"))) {
    applyAnswers({}, env, profile);
    return {};
  }
  terminal.write(terminalQuestion(profile.colorMode != ColorMode::TrueColor, !profile.cursorUnderline.empty(),
                                  asksCursorColor(profile)));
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
