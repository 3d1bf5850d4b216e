// The winners file's format, pure code: the item rules of the reader and the forms the writer
// gives each name. Run on every platform.
#include "winners/winners_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>

#include "base/failure.hpp"
#include "support/winners_lines.hpp"

namespace ruk::test {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

// ---- Reading ----

struct ReadCase {
  const char* what;
  std::string file;
  Winners expected;
};

// Each file text is parsed whole and must give exactly ten names. In the comma case the first line
// yields two items and lines(1, 10) adds nine more, eleven in all, so the last line is left
// unread.
TEST(ParseWinners, ItemRules) {
  const ReadCase cases[] = {
      {"ten CR LF lines", lines(0, 10), kTen},
      {"tenth line without CR LF", lines(0, 9) + "Ahti", kTen},
      {"more than ten lines", lines(0, 10) + "Extra\r\nMore\r\n", kTen},
      {"empty lines are empty names", "Aino\r\n\r\n\r\nEero\r\n" + repeat("\r\n", 6),
       {"Aino", "", "", "Eero", "", "", "", "", "", ""}},
      {"a comma splits a line; the tenth line is not read", "Virtanen, Matti\r\n" + lines(1, 10),
       startingWith({"Virtanen", "Matti"}, 1)},
      {"LF-only lines run together", "Aino\nEero\r\n" + lines(1, 10),
       startingWith({"AinoEero"}, 1)},
      {"a CR right after a dropped LF is dropped too", "Ai\n\r\nno\r\n" + lines(1, 10),
       startingWith({"Aino"}, 1)},
      {"a lone CR ends an item", "Aino\rEero\r\n" + lines(2, 10),
       startingWith({"Aino", "Eero"}, 2)},
      {"outer blanks removed; a trailing tab kept", "   Aino  \r\n\t Eero\t \r\n" + lines(2, 10),
       startingWith({"Aino", "Eero\t"}, 2)},
      {"a quote inside an unquoted item stays", "Ai\"no\r\n" + lines(1, 10),
       startingWith({"Ai\"no"}, 1)},
      {"quoted: commas and inner blanks kept, blanks after it skipped",
       "  \" Virtanen, Matti \"  \r\n" + lines(1, 10), startingWith({" Virtanen, Matti "}, 1)},
      {"quoted: CR LF inside belongs to the item", "\"Aino\r\nEero\"\r\n" + lines(1, 10),
       startingWith({"Aino\r\nEero"}, 1)},
      {"quoted: a comma after it is consumed", "\"Aino\" ,Eero\r\n" + lines(2, 10),
       startingWith({"Aino", "Eero"}, 2)},
      {"quoted: no closing quote on its line takes lines in up to the next quote",
       "\"Aino\r\nEero\r\nIl\"mari\r\n" + lines(1, 10),
       startingWith({"Aino\r\nEero\r\nIl", "mari"}, 1)},
      {"quoted: the end of the file ends it", lines(0, 9) + "\"Ahti", kTen},
      {"NUL bytes dropped, quoted or not", "Ai\0no\r\n\"Ee\0ro\"\r\n"s + lines(2, 10),
       startingWith({"Aino", "Eero"}, 2)},
      {"Ctrl-Z ends the file", lines(0, 10) + "\x1A" + "Extra\r\n", kTen},
      {"Ctrl-Z inside the tenth line", lines(0, 9) + "Ah\x1A" "ti\r\n", endingWith("Ah")},
      {"an item is kept to its first 64 KiB; the items after it are read by the same rules",
       "\t " + repeat("A", 200'000) + "\r\n\"" + repeat("B", 70'000) + "\"\r\n" + lines(2, 10),
       startingWith({repeat("A", 65'536), repeat("B", 65'536)}, 2)},
      {"cp437 bytes and case kept", "J\x84rvinen\r\nK\x94nk\x94\r\n\xC4\xDB\xFF\xE1\r\naINO\r\n" + lines(4, 10),
       startingWith({"J\x84rvinen", "K\x94nk\x94", "\xC4\xDB\xFF\xE1", "aINO"}, 4)},
  };
  for (const ReadCase& c : cases) {
    EXPECT_EQ(parseWinners(c.file), c.expected) << c.what;
  }
}

// Fewer than ten items is an error, never a short or padded list. The comma case shows the edge:
// nine commas end nine items, and the end of the file right after the last one does not count as
// an empty tenth. With Ctrl-Z after four lines, the six lines behind it don't count, and an
// unclosed quote swallows the whole text as a single item.
TEST(ParseWinners, EndBeforeTheTenthItemFails) {
  const std::pair<const char*, std::string> cases[] = {
      {"empty file", ""},
      {"nine lines", lines(0, 9)},
      {"nine lines and blanks", lines(0, 9) + "   "},
      {"nine items by commas", "a,b,c,d,e,f,g,h,i,"},
      {"ten LF-only lines form one item", lines(0, 10, "\n")},
      {"Ctrl-Z in the fifth line", lines(0, 4) + "\x1A" + lines(4, 10)},
      {"an opening quote that never closes", "\"" + lines(0, 10)},
  };
  for (const auto& [what, file] : cases) {
    try {
      parseWinners(file);
      // Reached only when the parse succeeds. It records the failure and lets the loop go on, so
      // one bad case doesn't hide the others.
      ADD_FAILURE() << what << ": no failure";
    } catch (const Failure& failure) {
      EXPECT_STREQ(failure.what(), "Input past end of file") << what;
      EXPECT_EQ(failure.location(), winners_location::kParse) << what;
    }
  }
}

TEST(ParseWinners, SuppliedFileHoldsTenPlainLines) {
  // Found relative to this source file as the compiler was given its path, so the test needs the
  // source tree at run time.
  const fs::path path = fs::path(__FILE__).parent_path() / "../../data/ruk.vek";
  // Binary, because text mode on Windows would turn CR LF into LF and the comparison below would
  // fail.
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  const Winners winners = parseWinners(bytes);
  // Equality also rules out quoted entries, outer blanks and anything after the tenth line, since
  // the writer would not reproduce them.
  EXPECT_EQ(formatWinners(winners), bytes) << "ten plain CR LF lines, read back as written";
  // The round trip alone would pass for a file converted to UTF-8, where these two letters become
  // C3 A4 and C3 B6. Neither holds 0x84 or 0x94, so this check catches the conversion.
  EXPECT_NE(bytes.find_first_of("\x84\x94"), std::string::npos) << "a cp437 \xC3\xA4 or \xC3\xB6";
}

// ---- Writing ----

TEST(FormatWinners, EntryForms) {
  // Name first, then its entry without the line end. A comma, CR, LF, leading blank or tab, or
  // trailing space calls for quotes; a double quote alone does not, unless it comes first.
  const std::pair<std::string, std::string> cases[] = {
      {"Aino", "Aino"},
      {"", ""},
      {"J\x84rvinen K\x94nk\x94", "J\x84rvinen K\x94nk\x94"},
      {"Kalle \"Iso\"", "Kalle \"Iso\""},
      {"Virtanen, Matti", "\"Virtanen, Matti\""},
      {" Aino", "\" Aino\""},
      {"Aino ", "\"Aino \""},
      {"\tAino", "\"\tAino\""},
      {"Aino\r\nEero", "\"Aino\r\nEero\""},
      {"Ai\nno", "\"Ai\nno\""},
      // A quoted item cannot hold a quote; a leading tab, which the reader strips, can.
      {"\"Iso\" Kalle", "\t\"Iso\" Kalle"},
      // Not storable exactly: NUL and Ctrl-Z are left out, an inner quote of a quoted name
      // becomes an apostrophe.
      {"Ai\0no"s, "Aino"},
      {"Ai\x1Ano", "Aino"},
      {"\"Iso\", Kalle", "\"'Iso', Kalle\""},
      {" \"Iso\"", "\" 'Iso'\""},
  };
  for (const auto& [name, entry] : cases) {
    // The braces leave the other nine names empty, and each is written as a bare CR LF, hence the
    // nine repeats.
    Winners w{};
    w[0] = name;
    EXPECT_EQ(formatWinners(w), entry + "\r\n" + repeat("\r\n", 9)) << name;
  }
  EXPECT_EQ(formatWinners(kTen), lines(0, 10)) << "plain names are written byte for byte";
}

// Exactly storable: no NUL or Ctrl-Z, and a double quote only in a name that needs no quoting
// (a leading one is carried by a tab).
bool storable(const std::string& name) {
  // The s suffix keeps the NUL in the set; as a plain C string it would end at once and match
  // nothing.
  if (name.find_first_of("\0\x1A"s) != std::string::npos) return false;
  if (name.find('"') == std::string::npos) return true;
  // A quote was found, so the name is not empty and front and back are valid. A trailing tab is
  // allowed because the reader keeps it.
  return name.find_first_of(",\r\n") == std::string::npos && name.front() != ' ' &&
         name.front() != '\t' && name.back() != ' ';
}

TEST(FormatWinners, RandomNamesReadBackAsThemselves) {
  // Mostly characters the format treats specially, so short names often combine several of them.
  // The NUL is appended as a char and counts in size().
  const std::string alphabet = "aZ .,\"\t\r\n\x84\x94\xFF\x1A"s + '\0';
  // A fixed seed repeats the same engine output on every run, so a reported round can be
  // reproduced with the same library.
  std::mt19937 random(1234);
  // Both bounds are included: 0 gives empty names, and pick therefore stops at size() - 1.
  std::uniform_int_distribution<size_t> length(0, 7);
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  int stored = 0;
  for (int round = 0; round < 3000; ++round) {
    Winners w;
    for (std::string& name : w) {
      name.clear();
      for (size_t n = length(random); n > 0; --n) name += alphabet[pick(random)];
    }
    Winners back;
    // Holds for unstorable names too: whatever is left out or replaced, the writer must still
    // produce ten entries, or the parse would run past the end.
    ASSERT_NO_THROW(back = parseWinners(formatWinners(w))) << "round " << round;
    for (size_t i = 0; i < w.size(); ++i) {
      if (!storable(w[i])) continue;  // still one entry: its neighbours are checked
      ++stored;
      ASSERT_EQ(back[i], w[i]) << "round " << round << " entry " << i;
    }
  }
  // Of 3000 rounds with ten names each, more than a third must have been compared. Without this
  // floor, a storable that rejected nearly everything would let the test pass while checking
  // little.
  EXPECT_GT(stored, 10000) << "the alphabet should mostly give storable names";
}

}  // namespace
}  // namespace ruk::test
