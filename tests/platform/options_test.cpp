#include "platform/options.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace ruk {
namespace {

// Every line of the help within 79 columns, for the places the game keeps its winners in, and
// the paths in it as their platform writes them.
TEST(Help, FitsTheScreenAndSaysWhatThePlatformDoes) {
  struct Case {
    const char* what;
    WinnersFacts facts;
    PlatformHelp platform;
    std::string winners;  // the winners paragraph, its lines joined by blanks
  };
  const std::string plain = "Winners: ruk.vek in the folder the game is started from";
  const Case cases[] = {
      {"neither", {}, {Charset::Utf8, true}, plain + "."},
      {"installed",
       {false, "/usr/share/games/ruk/supplied-winners.vek", "/home/p\xc3\xa4ivi/.local/share/ruk", false},
       {Charset::Utf8, true},
       plain + " when it holds one, else /home/p\xc3\xa4ivi/.local/share/ruk/ruk.vek, made on first start from "
               "/usr/share/games/ruk/supplied-winners.vek."},
      {"Windows, blanks in its paths",
       {false, "C:\\Program Files\\RUK game\\ruk.vek", "C:\\Users\\P\xc3\xa4ivi Virtanen\\AppData\\Roaming\\ruk",
        false, '\\'},
       {Charset::Utf8, false},
       plain + " when it holds one, else C:\\Users\\P\xc3\xa4ivi Virtanen\\AppData\\Roaming\\ruk\\ruk.vek, made "
               "on first start from C:\\Program Files\\RUK game\\ruk.vek."},
      {"recorded, nothing supplied", {false, std::nullopt, "/d/ruk", true}, {Charset::Ascii, true},
       plain + " when it holds one, else /d/ruk/ruk.vek."},
  };
  for (const Case& c : cases) {
    const std::string help = helpText(chooseWinnersPlace(c.facts), c.platform);
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_LE(textColumns(c.platform.charset, line), kHelpColumns) << c.what << ": " << line;
    }
    const std::size_t at = help.find("Winners:");
    ASSERT_NE(at, std::string::npos) << help;
    std::string winners;
    std::istringstream words(help.substr(at));
    for (std::string word; words >> word;) winners += (winners.empty() ? "" : " ") + word;
    EXPECT_EQ(winners, c.winners) << c.what;
    EXPECT_EQ(help.find("Ctrl+Z suspends it") != std::string::npos, c.platform.suspends) << c.what;
    // A path is never broken at its blanks.
    if (c.facts.dataFolder) {
      EXPECT_NE(help.find(*c.facts.dataFolder + c.facts.separator + "ruk.vek"), std::string::npos) << help;
    }
  }
}

}  // namespace
}  // namespace ruk
