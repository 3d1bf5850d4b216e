#include "terminal/charset.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/terminal_data.hpp"
#include "terminal/terminfo.hpp"

namespace ruk {
namespace {

TEST(Charset, TheLocaleNamesTheSetAndANameWithoutOneIsUtf8) {
  struct Case {
    const char* locale;
    const char* codeset;  // as nl_langinfo names it; "" when the system lacks the locale
    Charset want;
  };
  const Case cases[] = {
      {"fi_FI.UTF-8", "UTF-8", Charset::Utf8},
      {"C.UTF-8", "UTF-8", Charset::Utf8},
      {"fi_FI.ISO-8859-1", "ISO-8859-1", Charset::Latin1},
      {"fi_FI", "ISO-8859-1", Charset::Latin1},
      {"fi_FI@euro", "ISO-8859-15", Charset::Latin9},
      {"C", "ANSI_X3.4-1968", Charset::Utf8},
      {"POSIX", "ANSI_X3.4-1968", Charset::Utf8},
      {"ru_RU.KOI8-R", "KOI8-R", Charset::Ascii},
      {"en_US.US-ASCII", "ANSI_X3.4-1968", Charset::Ascii},
      // Not on this system: the name's own codeset, in any of its spellings.
      {"fi_FI.ISO-8859-1", "", Charset::Latin1},
      {"fi_FI.iso88591", "", Charset::Latin1},
      {"fi_FI.ISO8859-15@euro", "", Charset::Latin9},
      {"fi_FI.utf8@euro", "", Charset::Utf8},
      {"fi_FI", "", Charset::Utf8},
      {"", "", Charset::Utf8},
  };
  for (const Case& c : cases) EXPECT_EQ(charsetOf(c.locale, c.codeset), c.want) << c.locale << " / " << c.codeset;
}

TEST(Charset, TheEnvironmentNamesTheLocaleInTheSystemsOrder) {
  EXPECT_EQ(localeNameOf({{"LANG", "fi_FI.UTF-8"}, {"LC_CTYPE", "fi_FI.ISO-8859-1"}}), "fi_FI.ISO-8859-1");
  EXPECT_EQ(localeNameOf({{"LANG", "fi_FI.UTF-8"}, {"LC_CTYPE", "C"}, {"LC_ALL", "fi_FI@euro"}}), "fi_FI@euro");
  EXPECT_EQ(localeNameOf({{"LANG", "fi_FI.UTF-8"}, {"LC_ALL", ""}}), "fi_FI.UTF-8");
  EXPECT_EQ(localeNameOf({}), "");
}

std::optional<Terminfo> entryOf(const std::string& bytes) {
  std::optional<Terminfo> entry = parseTerminfo(bytes);
  EXPECT_TRUE(entry);
  return entry;
}

GlyphSet setFor(const char* locale, const char* codeset, const char* fixture) {
  const std::optional<Terminfo> entry = fixture ? entryOf(test::terminfoFixture(fixture)) : std::nullopt;
  return glyphSetFor(charsetOf(locale, codeset), entry ? &*entry : nullptr);
}

// The characters a row of cells goes out as, colours aside, as the renderer sends them: the
// alternate set entered and left only where a glyph needs the other set, and left at the end.
// A full block without a glyph of its own is a blank, drawn in its colour.
std::string sentFor(const GlyphSet& set, std::string_view cp437) {
  std::string out;
  bool alternate = false;
  for (unsigned char b : cp437) {
    const Glyph& g = set[b];
    if (b == 0xDB && !set.solidBlock) {
      out += ' ';
      continue;
    }
    if (g.set != Glyph::Set::Either && (g.set == Glyph::Set::Alternate) != alternate) {
      alternate = !alternate;
      out += alternate ? set.enter : set.exit;
    }
    out += g.text();
  }
  if (alternate) out += set.exit;
  return out;
}

constexpr std::string_view kLogoRow = "\xDB\xDF\xDB \xDB \xDB \xDB \xDC\xDF";  // █▀█ █ █ █ ▄▀
constexpr std::string_view kPeleja = "PELEJ\x8E";
constexpr std::string_view kRowMarker = "1 \xC4\xC4>";
constexpr std::string_view kHalf = "\xAB";  // ½

TEST(GlyphSet, BytesSentForTheLogoAndPelejaInEachSet) {
  struct Case {
    const char* what;
    const char* locale;
    const char* codeset;
    const char* fixture;
    std::string_view text;
    std::string_view want;
  };
  const std::string_view utf8Logo = "\u2588\u2580\u2588 \u2588 \u2588 \u2588 \u2584\u2580";
  const Case cases[] = {
      {"UTF-8", "fi_FI.UTF-8", "UTF-8", "xterm", kLogoRow, utf8Logo},
      {"UTF-8", "fi_FI.UTF-8", "UTF-8", "xterm", kPeleja, "PELEJ\u00C4"},
      {"C", "C", "ANSI_X3.4-1968", "xterm", kLogoRow, utf8Logo},
      {"C", "C", "ANSI_X3.4-1968", "xterm", kPeleja, "PELEJ\u00C4"},
      // The half blocks as the line-drawing set's top and bottom scan lines.
      {"Latin-1 xterm", "fi_FI.ISO-8859-1", "ISO-8859-1", "xterm", kLogoRow, " \x1b(0o        so\x1b(B"},
      {"Latin-1 xterm", "fi_FI.ISO-8859-1", "ISO-8859-1", "xterm", kPeleja, "PELEJ\xC4"},
      {"Latin-1 xterm", "fi_FI.ISO-8859-1", "ISO-8859-1", "xterm", kRowMarker, "1 \x1b(0qq\x1b(B>"},
      {"Latin-1 xterm", "fi_FI.ISO-8859-1", "ISO-8859-1", "xterm", kHalf, "\xBD"},
      {"Latin-1 linux", "fi_FI.ISO-8859-1", "ISO-8859-1", "linux", kLogoRow, " \x0eo        so\x0f"},
      {"Latin-1 without an entry", "fi_FI.ISO-8859-1", "ISO-8859-1", nullptr, kLogoRow, " \"        _\""},
      {"Latin-1 without an entry", "fi_FI.ISO-8859-1", "ISO-8859-1", nullptr, kRowMarker, "1 -->"},
      {"Latin-9 xterm", "fi_FI@euro", "ISO-8859-15", "xterm", kPeleja, "PELEJ\xC4"},
      {"Latin-9 xterm", "fi_FI@euro", "ISO-8859-15", "xterm", kHalf, "?"},  // œ stands there
      {"ASCII xterm", "ru_RU.KOI8-R", "KOI8-R", "xterm", kPeleja, "PELEJA"},
      {"ASCII xterm", "ru_RU.KOI8-R", "KOI8-R", "xterm", kLogoRow, " \x1b(0o        so\x1b(B"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sentFor(setFor(c.locale, c.codeset, c.fixture), c.text), c.want) << c.what << ": " << c.text;
  }
}

TEST(GlyphSet, TheAlternateSetIsSelectedOnceBeforeDrawingAndLeftAtTheEnd) {
  const GlyphSet xterm = setFor("fi_FI.ISO-8859-1", "ISO-8859-1", "xterm");
  EXPECT_EQ(xterm.reset, "\x1b(B");
  EXPECT_EQ(xterm.exit, "\x1b(B");
  // Shift out uses G1, which is made the line-drawing set first.
  const GlyphSet linux = setFor("fi_FI.ISO-8859-1", "ISO-8859-1", "linux");
  EXPECT_EQ(linux.reset, "\x1b)0\x0f");
  EXPECT_EQ(linux.exit, "\x0f");
  for (const GlyphSet& none : {setFor("fi_FI.UTF-8", "UTF-8", "xterm"), setFor("fi_FI.ISO-8859-1", "ISO-8859-1", nullptr)}) {
    EXPECT_EQ(none.reset + none.enter + none.exit, "");
  }
}

TEST(GlyphSet, NoGlyphByteIsAControlCodeInAnEightBitSet) {
  for (const char* codeset : {"ISO-8859-1", "ISO-8859-15", "KOI8-R"}) {
    for (const char* fixture : {"xterm", "linux", "rxvt-unicode-256color", "st-256color", "vt52", static_cast<const char*>(nullptr)}) {
      SCOPED_TRACE(std::string(codeset) + " " + (fixture ? fixture : "no entry"));
      const GlyphSet set = setFor("xx_XX", codeset, fixture);
      for (int b = 0; b < 256; ++b) {
        const Glyph& g = set[static_cast<std::uint8_t>(b)];
        ASSERT_EQ(g.size, 1) << b;
        const auto sent = static_cast<unsigned char>(g.text()[0]);
        const bool ascii = sent >= 0x20 && sent < 0x7F;
        const bool upper = sent >= 0xA0 && set.charset != Charset::Ascii;
        EXPECT_TRUE(ascii || upper) << b << " goes out as " << int(sent);
        if (g.set == Glyph::Set::Alternate) {
          EXPECT_TRUE(sent > 0x20 && sent < 0x7F) << b;
        }
      }
    }
  }
}

// An entry whose string has another form than the standard one is not trusted with any byte.
TEST(GlyphSet, AnEntryOutsideTheStandardFormsSendsNoneOfItsBytes) {
  auto patched = [](std::string_view from, std::string_view to) {
    std::string bytes = test::terminfoFixture("xterm");
    const std::size_t at = bytes.find(from);
    EXPECT_NE(at, std::string::npos);
    EXPECT_EQ(bytes.find(from, at + 1), std::string::npos);
    bytes.replace(at, from.size(), to);
    return entryOf(bytes);
  };
  const std::optional<Terminfo> titleSet = patched(std::string_view("\x1b(0\0", 4), std::string_view("\x1b]0\0", 4));
  const GlyphSet noAlternate = glyphSetFor(Charset::Latin1, &*titleSet);
  EXPECT_EQ(noAlternate.reset + noAlternate.enter + noAlternate.exit, "");
  EXPECT_EQ(sentFor(noAlternate, kLogoRow), " \"        _\"");
  // One pair of acsc naming a control byte: that glyph falls back, the others stay.
  const std::optional<Terminfo> bell = patched("ppqqrr", "ppq\arr");
  EXPECT_EQ(sentFor(glyphSetFor(Charset::Latin1, &*bell), "\xC4\xB3"), "-\x1b(0x\x1b(B");
}

TEST(Charset, TheProgramsOwnTextsGoOutInTheSet) {
  const std::string_view request = "80\u00D725, P\u00E4\u00E4 \u2588";
  EXPECT_EQ(plainText(Charset::Utf8, request), request);
  EXPECT_EQ(plainText(Charset::Latin1, request), "80\xD7" "25, P\xE4\xE4 #");
  EXPECT_EQ(plainText(Charset::Ascii, request), "80x25, Paa #");
  EXPECT_EQ(plainText(Charset::Latin1, "\u20AC\xC2"), "??") << "no character, and a cut-off one";
}

TEST(GlyphSet, TypedBytesOfAnEightBitSetAreTheirCodePage437Characters) {
  EXPECT_EQ(cp437OfByte(Charset::Latin1, 0xE4), 0x84);  // ä
  EXPECT_EQ(cp437OfByte(Charset::Latin1, 0xD6), 0x99);  // Ö
  EXPECT_EQ(cp437OfByte(Charset::Latin1, 0xBD), 0xAB);  // ½
  EXPECT_EQ(cp437OfByte(Charset::Latin9, 0xBD), std::nullopt);  // œ
  EXPECT_EQ(cp437OfByte(Charset::Latin1, 0xA4), std::nullopt);  // ¤ has no byte
  EXPECT_EQ(cp437OfByte(Charset::Latin1, 0x84), std::nullopt);  // a C1 control
  EXPECT_EQ(cp437OfByte(Charset::Ascii, 0xE4), std::nullopt);
}

// What reaches a terminal of a path or an argument: its characters as they are, every control
// byte and every byte that is no character of the set escaped.
TEST(Charset, TextFromOutsideShowsItsCharactersAndEscapesTheRest) {
  struct Case {
    Charset charset;
    std::string bytes;
    std::string shown;
  };
  const Case cases[] = {
      {Charset::Utf8, "/home/p\xc3\xa4ivi/ruk.vek", "/home/p\xc3\xa4ivi/ruk.vek"},
      {Charset::Utf8, "C:\\Users\\ruk", "C:\\Users\\ruk"},
      {Charset::Utf8, "\xe7\x8c\xab \xf0\x9f\x8e\xb2", "\xe7\x8c\xab \xf0\x9f\x8e\xb2"},
      {Charset::Utf8, "a\x1b[2J\x07\x7f", "a\\x1b[2J\\x07\\x7f"},
      // C1 controls (0x9B is CSI), stray and cut-short bytes, overlong forms, surrogates.
      {Charset::Utf8, "\xc2\x9b" "2J\x9b", "\\xc2\\x9b" "2J\\x9b"},
      {Charset::Utf8, "\xff\xc3", "\\xff\\xc3"},
      {Charset::Utf8, "\xc0\xaf\xed\xa0\x80", "\\xc0\\xaf\\xed\\xa0\\x80"},
      {Charset::Latin1, "p\xe4ivi\x9b\x85", "p\xe4ivi\\x9b\\x85"},
      {Charset::Latin9, "\xa4", "\xa4"},
      {Charset::Ascii, "p\xc3\xa4", "p\\xc3\\xa4"},
  };
  for (const Case& c : cases) EXPECT_EQ(printableText(c.charset, c.bytes), c.shown) << c.bytes;
  EXPECT_EQ(textColumns(Charset::Utf8, "p\xc3\xa4ivi"), 5u);
  EXPECT_EQ(textColumns(Charset::Latin1, "p\xe4ivi"), 5u);
}

}  // namespace
}  // namespace ruk
