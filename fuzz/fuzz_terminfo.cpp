// The terminfo reader on any bytes, and the terminal profile made from whatever it accepts: no
// read outside the bytes, every string capability taken from them, cursor sequences ready to
// send and in their standard form, and keys taught to the decoder that never change a key it
// reads by itself.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/cursor_style.hpp"
#include "terminal/key_decoder.hpp"
#include "terminal/terminal_profile.hpp"
#include "terminal/terminfo.hpp"

namespace {

using ruk::Key;
using ruk::KeyDecoder;

// Keys as the emulators of the recorded table and a few other terminal families send them.
constexpr std::string_view kKnownInput =
    "\x1b[A\x1b[B\x1b[C\x1b[D\x1bOA\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~\x1b[2~\x1b[3~"
    "\x1b[P\x1b[4h\x1b[J\x1b[1;5F\x1b[8^\x1b[4;5~\x1bOP\x1b[11~\x1b[[A\x1b[24~\x1b[Z\x1bOM\x7f\x08\t\r\n"
    "\xc3\xa4\xc3\xb6xyz\x1b\x1b[A\x1b[1;2P";

std::vector<Key> decode(KeyDecoder& decoder, std::string_view bytes) {
  decoder.feed(bytes);
  decoder.expire();
  std::vector<Key> keys;
  for (Key key; decoder.next(key);) keys.push_back(key);
  return keys;
}

bool sendable(const std::string& sequence) {
  return sequence.find('%') == std::string::npos && sequence.find("$<") == std::string::npos;
}

bool oscEnd(std::string_view s) { return s == "\x07" || s == "\x1b\\"; }

// For a terminal known by nothing but its entry: each cursor string in its capability's
// standard form or absent, whatever the entry holds.
void checkStandardCursor(const ruk::TerminalProfile& p) {
  if (!p.cursorUnderline.empty() && p.cursorUnderline != "\x1b[3 q") std::abort();
  if (!p.cursorShapeReset.empty() && ruk::cursorShapeStyle(p.cursorShapeReset) != 0) std::abort();
  if (p.cursorColorPrefix.empty() != p.cursorColorSuffix.empty()) std::abort();
  if (!p.cursorColorPrefix.empty() && (p.cursorColorPrefix != "\x1b]12;" || !oscEnd(p.cursorColorSuffix))) std::abort();
  const std::string_view reset = p.cursorColorReset;
  if (!reset.empty() && (reset.substr(0, 5) != "\x1b]112" || !oscEnd(reset.substr(5)))) std::abort();
}

void checkProfile(const ruk::TerminalProfile& profile) {
  for (const std::string* s : {&profile.cursorUnderline, &profile.cursorShapeReset, &profile.cursorColorPrefix,
                               &profile.cursorColorSuffix, &profile.cursorColorReset}) {
    if (!sendable(*s)) std::abort();
  }
  if (profile.cursorUnderline.empty() != profile.cursorShapeReset.empty()) std::abort();

  KeyDecoder plain;
  KeyDecoder taught;
  taught.addKeys(profile.keys);
  for (const auto& [sequence, key] : profile.keys) {
    if (sequence.size() < 2 || sequence[0] != '\x1b') std::abort();
    if (!decode(plain, sequence).empty()) std::abort();  // the decoder read it already
    const std::vector<Key> keys = decode(taught, sequence);
    if (keys.size() != 1 || keys[0] != Key{Key::Kind::Text, key}) std::abort();
  }
  // Taught keys leave every known sequence as it was.
  if (decode(plain, kKnownInput) != decode(taught, kKnownInput)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::optional<ruk::Terminfo> entry = ruk::parseTerminfo(bytes);
  if (!entry) return 0;
  for (const char* cap : {"kdch1", "khome", "kEND5", "kel", "kbs", "Ss", "Se", "Cs", "Cr", "smkx"}) {
    if (const std::optional<std::string> s = entry->string(cap); s && bytes.find(*s) == std::string_view::npos) {
      std::abort();
    }
  }
  if (const std::optional<int> colors = entry->number("colors"); colors && *colors < 0) std::abort();
  for (const char* term : {"xterm", "rxvt-unicode-256color", "st-256color", "xterm-kitty", "linux"}) {
    checkProfile(ruk::profileFor({{"TERM", term}}, &*entry));
  }
  checkStandardCursor(ruk::profileFor({{"TERM", "xterm"}}, &*entry));
  checkProfile(ruk::profileFor({{"TERM", "xterm"}, {"COLORTERM", "truecolor"}, {"XTERM_VERSION", "XTerm(379)"}}, &*entry));
  return 0;
}
