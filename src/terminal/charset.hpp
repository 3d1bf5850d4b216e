#pragma once
// The terminal's character set, as the locale names it, and how each code page 437 byte goes
// out in it: as itself where the set has the character, through the terminal's line-drawing
// (alternate) set where its terminfo entry names one, else as the nearest ASCII. Pure: names
// and an entry in, tables out.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/environment.hpp"

namespace ruk {

class Terminfo;

enum class Charset { Utf8, Latin1, Latin9, Ascii };

// The set of the locale `locale` (as setlocale names it) whose codeset is `codeset` (as
// nl_langinfo(CODESET) names it; empty: read it from the name's ".codeset" part). A locale
// that names no set, C and POSIX included, counts as UTF-8: the terminal almost always is.
// ISO-8859-1 and -15 are themselves; any other set is ASCII.
Charset charsetOf(std::string_view locale, std::string_view codeset);
// The locale name the environment gives the character type (LC_ALL, LC_CTYPE, LANG), for
// when the system has no such locale and cannot say its codeset.
std::string_view localeNameOf(const Environment& env);

struct Glyph {
  enum class Set : std::uint8_t { Ordinary, Alternate, Either };
  std::array<char, 4> bytes{};
  std::uint8_t size = 0;
  Set set = Set::Ordinary;  // the set the terminal must be in to show it; a space shows in both
  std::string_view text() const { return {bytes.data(), size}; }
};

struct GlyphSet {
  // UTF-8: every byte as its own glyph.
  GlyphSet();

  Charset charset = Charset::Utf8;
  std::array<Glyph, 256> glyphs;  // by code page 437 byte
  // Empty where no alternate set is used. `reset` is sent before anything is drawn: it selects
  // the ordinary set and, for the shift-out form, makes G1 the line-drawing set.
  std::string reset;
  std::string enter;
  std::string exit;
  // The full block has a glyph of its own; where not, it is drawn as a blank in its colour.
  bool solidBlock = true;

  const Glyph& operator[](std::uint8_t b) const { return glyphs[b]; }
};

// The glyphs for `charset`, with the alternate set of `entry` (null: none) where its smacs,
// rmacs and acsc have their standard forms; a terminfo string of any other form is not sent.
GlyphSet glyphSetFor(Charset charset, const Terminfo* entry);

// A text of the program's own (UTF-8, printable) in `charset`, for what goes out beside the
// screen: a character the set lacks becomes its nearest ASCII, or '?'.
std::string plainText(Charset charset, std::string_view utf8);

// Bytes from outside (a path, an argument) as they may reach a terminal in `charset`: every
// character of the set as it is, each control character and each byte that is no character
// of the set as \xNN, so that nothing in them acts on the terminal.
std::string printableText(Charset charset, std::string_view bytes);
// The columns `text` takes in `charset`, one a character.
std::size_t textColumns(Charset charset, std::string_view text);

// The code page 437 byte of the character that `byte` (0xA0–0xFF) is in an 8-bit `charset`;
// nullopt where code page 437 has no such character, or the set no such byte.
std::optional<std::uint8_t> cp437OfByte(Charset charset, std::uint8_t byte);

}  // namespace ruk
