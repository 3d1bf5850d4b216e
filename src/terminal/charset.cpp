#include "terminal/charset.hpp"

#include <algorithm>
#include <optional>

#include "base/cp437.hpp"
#include "terminal/terminfo.hpp"

namespace ruk {

namespace {

using namespace std::literals;

// Where ISO-8859-15 differs from ISO-8859-1 (€, Š, š, Ž, ž, Œ, œ, Ÿ in its own places).
constexpr std::array<std::uint8_t, 8> kLatin9Changed = {0xA4, 0xA6, 0xA8, 0xB4, 0xB8, 0xBC, 0xBD, 0xBE};

// The nearest ASCII of each byte's glyph, for sets that have neither the glyph nor a
// line-drawing stand-in: bytes 0x00–0x1F, then 0x80–0xFF (0x7F, the house, is '^').
constexpr std::string_view kLowAscii = " oo****o#o#oodd*><|!PS-|^v><L-^v";
constexpr std::string_view kHighAscii =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--?" "?!<>"
    ".:#|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#_||\""
    "aBGnEoutOOOd8oen"
    "=+><||/~o..vn2# ";
static_assert(kLowAscii.size() == 32 && kHighAscii.size() == 128);

// The line-drawing characters (by their VT100 names, as acsc lists them) that come nearest to
// a glyph, best first. Double and mixed lines become single ones; the half blocks the top and
// bottom scan lines. The full block has none: drawn as a blank in its colour it is exact,
// where the line-drawing set's block differs by terminal.
struct AlternateChoice {
  std::uint8_t byte;
  std::string_view acs;
};
constexpr std::string_view kBoxAcs = "xuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl";  // 0xB3–0xDA
constexpr AlternateChoice kAlternates[] = {
    {0x04, "`"}, {0x07, "~"}, {0x18, "-"}, {0x19, "."}, {0x1A, "+"}, {0x1B, ","}, {0x1C, "m"},
    {0x9C, "}"}, {0xB0, "ha"}, {0xB1, "a"}, {0xB2, "a"}, {0xDC, "s"}, {0xDF, "o"}, {0xE3, "{"},
    {0xF1, "g"}, {0xF2, "z"}, {0xF3, "y"}, {0xF8, "f"}, {0xF9, "~"}, {0xFA, "~"}, {0xFE, "`"},
};

// Characters of the 8-bit sets that stand in for a glyph they lack.
struct Substitute {
  std::uint8_t byte;
  char32_t cp;
};
constexpr Substitute kSubstitutes[] = {{0x07, U'\u00B7'}, {0xF9, U'\u00B7'}, {0xA9, U'\u00AC'}};

std::string normalised(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c >= 'A' && c <= 'Z') out += static_cast<char>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += c;
  }
  return out;
}

// The byte of `cp` in `charset`, where the set has it as a printable character.
std::optional<std::uint8_t> byteOf(Charset charset, char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return static_cast<std::uint8_t>(cp);
  if (charset == Charset::Ascii || charset == Charset::Utf8 || cp < 0xA0 || cp > 0xFF) return std::nullopt;
  const auto b = static_cast<std::uint8_t>(cp);
  if (charset == Charset::Latin9 && std::find(kLatin9Changed.begin(), kLatin9Changed.end(), b) != kLatin9Changed.end()) {
    return std::nullopt;
  }
  return b;
}

Glyph glyphOf(std::string_view bytes, Glyph::Set set) {
  Glyph g;
  std::copy(bytes.begin(), bytes.end(), g.bytes.begin());
  g.size = static_cast<std::uint8_t>(bytes.size());
  g.set = set;
  return g;
}

Glyph oneByte(std::uint8_t b, Glyph::Set set) {
  const char c = static_cast<char>(b);
  return glyphOf(std::string_view(&c, 1), set);
}

// The terminal's line-drawing characters by VT100 name: what to send for each while the
// alternate set is in. Only printable ASCII goes out.
using AcsMap = std::array<char, 128>;

struct Alternate {
  AcsMap map{};
  std::string reset, enter, exit;
};

std::optional<Alternate> alternateOf(const Terminfo& entry) {
  const std::optional<std::string> smacs = entry.string("smacs");
  const std::optional<std::string> rmacs = entry.string("rmacs");
  const std::optional<std::string> acsc = entry.string("acsc");
  if (!smacs || !rmacs || !acsc) return std::nullopt;
  Alternate alt;
  if (*smacs == "\x1b(0" && *rmacs == "\x1b(B") {
    alt = {{}, "\x1b(B", "\x1b(0", "\x1b(B"};
  } else if (*smacs == "\x0e" && *rmacs == "\x0f") {
    alt = {{}, "\x1b)0\x0f", "\x0e", "\x0f"};
  } else {
    return std::nullopt;
  }
  auto printable = [](char c) { return c > 0x20 && c < 0x7F; };
  for (std::size_t i = 0; i + 1 < acsc->size(); i += 2) {
    const char name = (*acsc)[i], sent = (*acsc)[i + 1];
    if (printable(name) && printable(sent)) alt.map[static_cast<std::size_t>(name)] = sent;
  }
  return alt;
}

Glyph eightBitGlyph(Charset charset, std::uint8_t b, const Alternate* alt) {
  const char32_t cp = b == 0 ? U' ' : cp437ToUnicode(b);
  if (cp == U' ') return oneByte(' ', Glyph::Set::Either);
  if (b == 0xDB) return oneByte('#', Glyph::Set::Ordinary);  // only where it blinks
  if (const auto own = byteOf(charset, cp)) return oneByte(*own, Glyph::Set::Ordinary);
  for (const Substitute& s : kSubstitutes) {
    if (s.byte != b) continue;
    if (const auto sub = byteOf(charset, s.cp)) return oneByte(*sub, Glyph::Set::Ordinary);
  }
  if (alt) {
    std::string_view acs;
    if (b >= 0xB3 && b <= 0xDA) acs = kBoxAcs.substr(b - 0xB3, 1);
    for (const AlternateChoice& a : kAlternates) {
      if (a.byte == b) acs = a.acs;
    }
    for (char name : acs) {
      if (const char sent = alt->map[static_cast<std::size_t>(name)]) {
        return oneByte(static_cast<std::uint8_t>(sent), Glyph::Set::Alternate);
      }
    }
  }
  const char ascii = b < 0x20 ? kLowAscii[b] : b >= 0x80 ? kHighAscii[b - 0x80] : '^';
  return oneByte(static_cast<std::uint8_t>(ascii), Glyph::Set::Ordinary);
}

// The length of the UTF-8 character at the start of `s`; 0 where none begins there (a stray
// byte, an overlong or cut-short sequence, a surrogate, a code point past U+10FFFF).
std::size_t utf8Length(std::string_view s) {
  const auto lead = static_cast<std::uint8_t>(s[0]);
  if (lead < 0x80) return 1;
  std::size_t len = 0;
  std::uint8_t low = 0x80, high = 0xBF;  // the range of the byte after the lead
  if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (s.size() < len) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<std::uint8_t>(s[k]);
    if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return 0;
  }
  return len;
}

bool isControl(std::uint8_t b) { return b < 0x20 || b == 0x7F; }

}  // namespace

std::string printableText(Charset charset, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    std::size_t len = 1;
    bool character = !isControl(b) && (b < 0x80 || (charset != Charset::Ascii && charset != Charset::Utf8 && b >= 0xA0));
    if (charset == Charset::Utf8 && b >= 0x80) {
      len = utf8Length(bytes.substr(i));
      // U+0080–U+009F are the C1 controls.
      character = len > 0 && !(b == 0xC2 && static_cast<std::uint8_t>(bytes[i + 1]) < 0xA0);
      len = std::max<std::size_t>(len, 1);
    }
    if (character) {
      shown += bytes.substr(i, len);
    } else {
      for (std::size_t k = i; k < i + len; ++k) {
        const auto e = static_cast<std::uint8_t>(bytes[k]);
        shown += "\\x";
        shown += kHex[e >> 4];
        shown += kHex[e & 0xF];
      }
    }
    i += len;
  }
  return shown;
}

std::size_t textColumns(Charset charset, std::string_view text) {
  if (charset != Charset::Utf8) return text.size();
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<std::uint8_t>(c) & 0xC0) != 0x80;
  }));
}

Charset charsetOf(std::string_view locale, std::string_view codeset) {
  if (codeset.empty()) {
    const std::size_t dot = locale.find('.');
    if (dot != std::string_view::npos) codeset = locale.substr(dot + 1, locale.find('@', dot) - dot - 1);
  }
  const std::string set = normalised(codeset);
  if (set == "utf8") return Charset::Utf8;
  if (set == "iso88591" || set == "latin1") return Charset::Latin1;
  if (set == "iso885915" || set == "latin9") return Charset::Latin9;
  // The C locale's codeset is ASCII by name, but it says nothing of the terminal.
  if (set.empty() || locale == "C" || locale == "POSIX") return Charset::Utf8;
  return Charset::Ascii;
}

std::string_view localeNameOf(const Environment& env) {
  for (std::string_view name : {"LC_ALL"sv, "LC_CTYPE"sv, "LANG"sv}) {
    if (const std::string* value = lookup(env, name); value && !value->empty()) return *value;
  }
  return {};
}

GlyphSet::GlyphSet() {
  for (int b = 0; b < 256; ++b) {
    std::string utf8;
    appendUtf8(utf8, cp437ToUnicode(static_cast<std::uint8_t>(b)));
    glyphs[static_cast<std::size_t>(b)] = glyphOf(utf8, Glyph::Set::Ordinary);
  }
}

GlyphSet glyphSetFor(Charset charset, const Terminfo* entry) {
  GlyphSet set;
  if (charset == Charset::Utf8) return set;
  const std::optional<Alternate> alt = entry ? alternateOf(*entry) : std::nullopt;
  set.charset = charset;
  set.solidBlock = false;
  bool usesAlternate = false;
  for (int b = 0; b < 256; ++b) {
    const Glyph g = eightBitGlyph(charset, static_cast<std::uint8_t>(b), alt ? &*alt : nullptr);
    usesAlternate = usesAlternate || g.set == Glyph::Set::Alternate;
    set.glyphs[static_cast<std::size_t>(b)] = g;
  }
  if (usesAlternate) {
    set.reset = alt->reset;
    set.enter = alt->enter;
    set.exit = alt->exit;
  }
  return set;
}

std::string plainText(Charset charset, std::string_view utf8) {
  if (charset == Charset::Utf8) return std::string(utf8);
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    char32_t cp = len == 1 ? lead : lead & (0x7F >> len);
    for (std::size_t k = 1; k < len && i + k < utf8.size(); ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
    }
    i += len;
    if (const auto b = byteOf(charset, cp)) {
      out += static_cast<char>(*b);
    } else if (const auto glyph = unicodeToCp437(cp)) {
      out += eightBitGlyph(Charset::Ascii, *glyph, nullptr).text();
    } else {
      out += cp == U'\u00D7' ? 'x' : '?';
    }
  }
  return out;
}

std::optional<std::uint8_t> cp437OfByte(Charset charset, std::uint8_t byte) {
  if (byte < 0xA0 || !byteOf(charset, byte)) return std::nullopt;
  return unicodeToCp437(byte);
}

}  // namespace ruk
