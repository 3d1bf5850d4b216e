#include "terminal/terminal_profile.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

#include "terminal/cursor_style.hpp"
#include "terminal/key_decoder.hpp"
#include "terminal/terminfo.hpp"

namespace ruk {

namespace {

using namespace std::literals;

constexpr int kTrueColorCount = 1 << 24;
constexpr int kXtermDirectColorPatch = 331;  // xterm's first patch with direct colour
constexpr int kVteTrueColorVersion = 3600;   // VTE 0.36

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

std::string_view valueOf(const Environment& env, std::string_view name) {
  const std::string* value = lookup(env, name);
  return value ? std::string_view(*value) : std::string_view{};
}

// The Linux console: its 16 colours are the VGA palette itself.
bool linuxConsole(std::string_view term) { return term == "linux" || startsWith(term, "linux-"); }

// Inside a multiplexer the emulators' variables describe the terminal outside it, which is
// not the one the game talks to. tmux and screen set TMUX and STY, which tell it also where
// TERM was set to an emulator's name.
bool insideMultiplexer(const Environment& env) {
  const std::string_view term = valueOf(env, "TERM");
  return startsWith(term, "screen") || startsWith(term, "tmux") || !valueOf(env, "TMUX").empty() ||
         !valueOf(env, "STY").empty();
}

std::optional<int> leadingNumber(std::string_view text) {
  const auto digit = std::find_if(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  int value = 0;
  const char* first = text.data() + (digit - text.begin());
  if (std::from_chars(first, text.data() + text.size(), value).ec != std::errc{}) return std::nullopt;
  return value;
}

ColorMode fromEntry(const Terminfo& entry) {
  if (entry.has("RGB") || entry.has("Tc")) return ColorMode::TrueColor;
  const int colors = entry.number("colors").value_or(0);
  if (colors >= kTrueColorCount) return ColorMode::TrueColor;
  if (colors >= 256) return ColorMode::Palette256;
  return ColorMode::Ansi16;
}

// What the emulators say of themselves in the variables they set, where TERM says less.
ColorMode fromEmulatorMarkers(const Environment& env) {
  if (std::string_view xterm = valueOf(env, "XTERM_VERSION"); !xterm.empty()) {
    return leadingNumber(xterm).value_or(0) >= kXtermDirectColorPatch ? ColorMode::TrueColor : ColorMode::Palette256;
  }
  if (std::string_view vte = valueOf(env, "VTE_VERSION"); !vte.empty()) {
    return leadingNumber(vte).value_or(0) >= kVteTrueColorVersion ? ColorMode::TrueColor : ColorMode::Palette256;
  }
  for (std::string_view marker : {"KONSOLE_VERSION"sv, "KITTY_WINDOW_ID"sv, "ALACRITTY_WINDOW_ID"sv, "ALACRITTY_LOG"sv,
                                  "WT_SESSION"sv, "MLTERM"sv}) {
    if (!valueOf(env, marker).empty()) return ColorMode::TrueColor;
  }
  const std::string_view program = valueOf(env, "TERM_PROGRAM");
  for (std::string_view name : {"iTerm.app"sv, "vscode"sv, "WezTerm"sv, "Hyper"sv, "ghostty"sv}) {
    if (program == name) return ColorMode::TrueColor;
  }
  if (program == "Apple_Terminal") return ColorMode::Palette256;
  return ColorMode::Ansi16;
}

ColorMode colorModeFor(const Environment& env, const Terminfo* entry) {
  const std::string_view term = valueOf(env, "TERM");
  if (linuxConsole(term)) return ColorMode::Ansi16;
  const std::string_view colorterm = valueOf(env, "COLORTERM");
  if (colorterm == "truecolor" || colorterm == "24bit") return ColorMode::TrueColor;
  ColorMode mode = term.find("256color") != std::string_view::npos ? ColorMode::Palette256 : ColorMode::Ansi16;
  if (entry) mode = std::max(mode, fromEntry(*entry));
  if (!insideMultiplexer(env)) mode = std::max(mode, fromEmulatorMarkers(env));
  return mode;
}

struct KeyCap {
  std::string_view cap;
  std::string_view key;
};

// clang-format off
constexpr KeyCap kKeyCaps[] = {
    {"kcuu1", "\0H"sv}, {"kcud1", "\0P"sv}, {"kcub1", "\0K"sv}, {"kcuf1", "\0M"sv},
    {"khome", "\0G"sv}, {"kend", "\0O"sv},  {"kich1", "\0R"sv}, {"kdch1", "\0S"sv},
    {"kpp", "\0I"sv},   {"knp", "\0Q"sv},
    // Ctrl+End erases to the end of the line: the key terminfo calls clear-to-end-of-line.
    {"kEND5", "\0u"sv}, {"kel", "\0u"sv},
    {"kent", "\r"},     {"kbs", "\b"},      {"kcbt", "\0\x0F"sv},
    {"kf1", "\0;"sv},   {"kf2", "\0<"sv},   {"kf3", "\0="sv},  {"kf4", "\0>"sv},
    {"kf5", "\0?"sv},   {"kf6", "\0@"sv},   {"kf7", "\0A"sv},  {"kf8", "\0B"sv},
    {"kf9", "\0C"sv},   {"kf10", "\0D"sv},  {"kf11", "\0\x85"sv}, {"kf12", "\0\x86"sv},
};
// clang-format on

// The game never sends the keypad-transmit string (smkx): in rxvt-unicode and st it turns the
// keypad's arrows into the codes of its digits (keypad Up reads as "8"), and the decoder knows
// every emulator's default mode. An entry's keys are written for that mode, so they are a guess
// at what a terminal sends by default, and only fill in what the decoder cannot read.
//
// An entry's key sequence is taken only where the decoder by itself reads nothing from it (a
// sequence it knows keeps its meaning, or one terminal's entry could break another terminal's
// keys) and where, once taught, it reads exactly that key. Single bytes never qualify: an old
// entry's Down as a line feed would take Enter away.
bool teachable(std::string_view sequence, std::string_view key) {
  if (sequence.size() < 2 || sequence.front() != '\x1b' || sequence.size() > KeyDecoder::kMaxSequenceBytes) return false;
  Key read;
  KeyDecoder plain;
  plain.feed(sequence);
  if (plain.pending() || plain.next(read)) return false;
  KeyDecoder taught;
  taught.addKeys({{std::string(sequence), std::string(key)}});
  taught.feed(sequence);
  return !taught.pending() && taught.next(read) && read == Key{Key::Kind::Text, std::string(key)} && !taught.next(read);
}

void keysFromEntry(const Terminfo& entry, TerminalProfile& profile) {
  for (const KeyCap& kc : kKeyCaps) {
    const std::optional<std::string> sequence = entry.string(kc.cap);
    if (!sequence || !teachable(*sequence, kc.key)) continue;
    const bool known = std::any_of(profile.keys.begin(), profile.keys.end(), [&](const auto& k) { return k.first == *sequence; });
    if (!known) profile.keys.emplace_back(*sequence, kc.key);
  }
}

}  // namespace

TerminalProfile knownXtermProfile() {
  TerminalProfile profile;
  profile.colorMode = ColorMode::TrueColor;
  profile.backColorErase = true;
  return profile;
}

TerminalProfile profileFor(const Environment& env, const Terminfo* entry, Charset charset) {
  TerminalProfile profile;
  profile.glyphs = glyphSetFor(charset, entry);
  profile.colorMode = colorModeFor(env, entry);
  const std::string_view term = valueOf(env, "TERM");
  if (entry) {
    profile.backColorErase = entry->flag("bce");
    profile.erasesAroundScreen = profile.backColorErase && !insideMultiplexer(env);
    cursorFromEntry(*entry, profile);
    keysFromEntry(*entry, profile);
  }
  cursorFromEmulator(term, profile);
  return profile;
}

}  // namespace ruk
