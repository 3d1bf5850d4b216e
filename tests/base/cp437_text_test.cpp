#include "base/cp437.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace ruk {
namespace {

using namespace std::string_view_literals;

// Converted when the test is built; the bytes are code page 437's (independent of its table).
TEST(Cp437Text, ALiteralBecomesTheBytesThatShowItsCharacters) {
  struct Case {
    std::string_view shown;
    std::string_view converted;
    std::string_view bytes;
  };
  static constexpr Cp437Text kFinnish = "äöÄÖ Se on hyvä nimi!";
  static constexpr Cp437Text kBlocks = "█▄▀■─";
  static constexpr Cp437Text kControlGlyphs = "☺♪⌂";
  static constexpr Cp437Text kBlanks = " \u00A0";  // a space and a no-break space
  static constexpr Cp437Text kEmpty = "";
  const Case cases[] = {
      {"äöÄÖ Se on hyvä nimi!", kFinnish, "\x84\x94\x8E\x99 Se on hyv\x84 nimi!"},
      {"█▄▀■─", kBlocks, "\xDB\xDC\xDF\xFE\xC4"},
      {"☺♪⌂", kControlGlyphs, "\x01\x0D\x7F"},
      {"blanks", kBlanks, " \xFF"},
      {"empty", kEmpty, ""sv},
  };
  for (const Case& c : cases) EXPECT_EQ(c.converted, c.bytes) << c.shown;
}

TEST(Cp437Text, AScreenRowIsTheLongestText) {
  static constexpr Cp437Text kRow =
      "ääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääääää";
  EXPECT_EQ(kRow.size(), 80u);
  EXPECT_EQ(kRow.view(), std::string(80, '\x84'));
}

}  // namespace
}  // namespace ruk
