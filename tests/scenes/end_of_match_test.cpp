// The end of a match through the real scene loop: the victory screen, the winners list and
// the decline reply, against a winners file of ten known names in a folder of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/cp437.hpp"
#include "scenes/scene_checks.hpp"
#include "scenes/scenes.hpp"
#include "support/harness.hpp"
#include "support/winners_dir.hpp"

namespace ruk::test {
namespace {

std::optional<Scene> next(SceneId id) { return Scene{id}; }

// From the menu's first entry: both names, then six takes in which player 2 takes the last block.
void scriptMatch(Harness& h, const std::string& name1, const std::string& name2) {
  h.term.keys({"\r", " ", name1 + "\r", " ", name2 + "\r", " ", " ", " "});
  h.term.keys({"5", "5", "4", "4", "3", "3", "2", "1", "2", "y", "1", "y"});
}

// A row as Harness::row gives it: `utf8` from column `col`, trailing blanks removed.
std::string rowWith(int col, std::string_view utf8) {
  std::string row = std::string(col - 1, ' ') + std::string(utf8);
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

// The whole list screen: title around the logo's gap, the ten names, the footer, nothing else.
// The logo stands in the gap once the key loop has run a pass.
void expectListRows(const Harness& h, const Winners& names, int newestColor, bool logoDrawn = true) {
  EXPECT_TRUE(textAt(h, 6, 10, "LAST 10 WINNERS IN", 12));
  EXPECT_TRUE(textAt(h, 6, 44, ":", 12));
  EXPECT_EQ(h.text(6, 28, 16), logoDrawn ? "  " + std::string(kLogoText[1]) + "  " : std::string(16, ' '));
  EXPECT_EQ(h.row(5), logoDrawn ? rowWith(30, kLogoText[0]) : "");
  EXPECT_EQ(h.row(7), logoDrawn ? rowWith(30, kLogoText[2]) : "");
  EXPECT_TRUE(rowsBlank(h, 1, 4));
  EXPECT_TRUE(rowsBlank(h, 8, 8));
  for (int k = 0; k < 10; ++k) {
    const std::string name = cp437ToUtf8(names[k]);
    EXPECT_EQ(h.row(9 + k), rowWith(20, name)) << "entry " << k;
    EXPECT_TRUE(textAt(h, 9 + k, 20, name, k == 0 ? newestColor : 14)) << "entry " << k;
  }
  EXPECT_TRUE(rowsBlank(h, 19, 21)) << "no signature on the list";
  EXPECT_EQ(h.row(22), "         Paina Enteriä. Löydät sen avainpöydältäsi.. :)");
  EXPECT_TRUE(textAt(h, 22, 10, "Paina Enteriä. Löydät sen avainpöydältäsi.. :)", 8));
  EXPECT_TRUE(rowsBlank(h, 23, 25));
}

// The victory screen's three lines in their colours and, once the key loop has run, the
// victory instance of the logo below them; every other row blank.
void expectVictoryScreen(const Harness& h, const std::string& line12, bool logoDrawn) {
  EXPECT_TRUE(rowsBlank(h, 1, 9));
  EXPECT_EQ(h.row(10), rowWith(20, "CONGRATULATIONS!!!"));
  EXPECT_TRUE(textAt(h, 10, 20, "CONGRATULATIONS!!!", 25));
  EXPECT_TRUE(rowsBlank(h, 11, 11));
  EXPECT_EQ(h.row(12), rowWith(10, line12));
  EXPECT_TRUE(textAt(h, 12, 10, line12, 14));
  EXPECT_TRUE(rowsBlank(h, 13, 14));
  const std::string question = "Would you like to see last 10 winners in RUK? [Y/N]";
  EXPECT_EQ(h.row(15), rowWith(10, question));
  EXPECT_TRUE(textAt(h, 15, 10, question, 11));
  EXPECT_TRUE(rowsBlank(h, 16, 16));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(h.row(17 + i), logoDrawn ? rowWith(30, kLogoText[i]) : "") << "logo row " << i + 1;
    EXPECT_EQ(h.row(20 + i), logoDrawn ? rowWith(28, kSignatureText[i]) : "") << "signature " << i + 1;
  }
  EXPECT_TRUE(rowsBlank(h, 23, 25));
}

TEST(EndOfMatch, WholeMatchRecordsTheWinnerAndShowsItBlinking) {
  WinnersDir dir;
  dir.write(kKnownTen);
  Harness h;
  h.game.winnersPath = dir.path();
  scriptMatch(h, "Anna", "Pekka");
  h.term.at(59s, [&] {
    expectVictoryScreen(h, "Wow, ANNA! You've beaten PEKKA in  R U K !", true);
    EXPECT_EQ(dir.read(), formatWinners(kKnownTen)) << "nothing recorded before the answer";
  });
  h.term.typeAt(60s, "y");
  h.term.horizon = 70s;

  EXPECT_EQ(h.run({SceneId::Menu}), -1) << "left waiting on the list";
  EXPECT_EQ(h.game.winnerName, "Anna");
  EXPECT_TRUE(h.game.highlightNewest);
  std::string expected = "Anna\r\n";
  for (int k = 0; k < 9; ++k) expected += kKnownTen[k] + "\r\n";
  EXPECT_EQ(dir.read(), expected);
  Winners shown;
  shown[0] = "Anna";
  for (int k = 1; k < 10; ++k) shown[k] = kKnownTen[k - 1];
  expectListRows(h, shown, 30);
}

TEST(EndOfMatch, QuotedNameWithACommaStaysOneEntry) {
  WinnersDir dir;
  dir.write(kKnownTen);
  Harness h;
  h.game.winnersPath = dir.path();
  scriptMatch(h, "\"Virtanen, Matti\"", "Pekka");
  h.term.typeAt(60s, "y");
  h.term.horizon = 70s;

  EXPECT_EQ(h.run({SceneId::Menu}), -1);
  EXPECT_EQ(h.game.match.player1Name, "Virtanen, Matti") << "the line input drops the quotes";
  Winners shown;
  shown[0] = "Virtanen, Matti";
  for (int k = 1; k < 10; ++k) shown[k] = kKnownTen[k - 1];
  expectListRows(h, shown, 30);
  EXPECT_EQ(parseWinners(dir.read()), shown);
  const std::string bytes = dir.read();
  std::size_t lines = 0;
  for (std::size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, 10u) << bytes;
}

// A Latin-1 terminal sends ä as the one byte 0xE4 and shows it from that byte too.
TEST(EndOfMatch, ANameTypedInALatin1TerminalIsStoredInCodePage437) {
  WinnersDir dir;
  dir.write(kKnownTen);
  TerminalProfile latin1 = xtermProfile();
  latin1.glyphs = glyphSetFor(Charset::Latin1, nullptr);
  Harness h(latin1);
  h.game.winnersPath = dir.path();
  scriptMatch(h, "P\xE4\xE4", "Pekka");
  h.term.typeAt(60s, "y");
  h.term.horizon = 70s;

  EXPECT_EQ(h.run({SceneId::Menu}), -1);
  EXPECT_EQ(h.game.match.player1Name, "P\x84\x84");
  EXPECT_EQ(dir.read().substr(0, 5), "P\x84\x84\r\n");
  Winners shown;
  shown[0] = "P\x84\x84";
  for (int k = 1; k < 10; ++k) shown[k] = kKnownTen[k - 1];
  expectListRows(h, shown, 30);
  EXPECT_NE(h.term.output.find("P\xE4\xE4"), std::string::npos) << "the name goes out in Latin-1";
  EXPECT_EQ(h.term.output.find("\xC3\xA4"), std::string::npos) << "no UTF-8 ä";
}

TEST(VictoryScreen, NamesWinnerAndLoser) {
  const struct {
    std::string p1, p2, loser, winner, line;
  } cases[] = {
      {"Anna", "Pekka", "Pekka", "Anna", "Wow, ANNA! You've beaten PEKKA in  R U K !"},
      {"Anna", "Pekka", "Anna", "Pekka", "Wow, PEKKA! You've beaten ANNA in  R U K !"},
      {"sami", "sami", "sami", "sami", "Wow, SAMI! You've beaten SAMI in  R U K !"},
      {"J\x94r\x94", "anna", "anna", "J\x94r\x94", "Wow, JöRö! You've beaten ANNA in  R U K !"},
  };
  for (const auto& c : cases) {
    Harness h;
    h.game.match.player1Name = c.p1;
    h.game.match.player2Name = c.p2;
    h.game.match.currentName = c.loser;
    h.term.keys({"Y", "N", "\x1b[A", "\r", "n"}, 200ms);
    EXPECT_EQ(h.runOne({SceneId::Victory}), next(SceneId::DeclineReply)) << c.line;
    EXPECT_EQ(h.row(12), "         " + c.line);
    EXPECT_EQ(h.game.winnerName, c.winner) << "recorded as typed";
    EXPECT_TRUE(h.game.highlightNewest);
  }
}

// Keys typed during the dissolve wait in the buffer and are read one per pass; a waiting answer
// leaves before anything of the logo is drawn.
TEST(VictoryScreen, WaitingKeysAreReadOnePerPass) {
  const struct {
    std::vector<std::string> keys;
    int passes;
  } cases[] = {
      {{"n"}, 0},
      {{"Y", "N", "n"}, 2},
      {{kUpKey, "x", "\r", "n"}, 3},
  };
  for (const auto& c : cases) {
    Harness h;
    h.game.match = {"Anna", "Pekka", 1, "Pekka", {}};
    h.game.logo = {5, 1, {}};
    h.term.keys(c.keys);
    EXPECT_EQ(h.runOne({SceneId::Victory}), next(SceneId::DeclineReply)) << c.passes;
    EXPECT_EQ(h.game.logo.animFrame, 5 + c.passes) << "one logo pass per key that is not an answer";
    expectVictoryScreen(h, "Wow, ANNA! You've beaten PEKKA in  R U K !", c.passes > 0);
  }
}

// The second line goes out in five pieces, each placed by the console's line rules: a piece
// that does not fit the rest of its row starts the next one.
TEST(VictoryScreen, ALongSecondLineRunsOnByTheLineRules) {
  Harness h;
  h.game.match = {std::string(70, 'a'), "Pekka", 1, "Pekka", {}};
  h.term.type("n");
  EXPECT_EQ(h.runOne({SceneId::Victory}), next(SceneId::DeclineReply));
  EXPECT_EQ(h.row(12), "         Wow,");
  EXPECT_EQ(h.row(13), std::string(70, 'A'));
  EXPECT_EQ(h.row(14), "! You've beaten PEKKA in  R U K !");
  EXPECT_TRUE(textAt(h, 14, 1, "! You've beaten PEKKA in  R U K !", 14));
  EXPECT_EQ(h.row(15), rowWith(10, "Would you like to see last 10 winners in RUK? [Y/N]"));
  EXPECT_EQ(h.game.winnerName, std::string(70, 'a'));
}

TEST(DeclineReply, AKeyTypedDuringTheDissolveEndsTheWaitAtOnce) {
  WinnersDir dir;
  dir.write(kKnownTen);
  Harness h;
  h.game.winnersPath = dir.path();
  h.game.winnerName = "Anna";
  h.term.keys({kUpKey});
  EXPECT_EQ(h.runOne({SceneId::DeclineReply}), next(SceneId::Menu));
  EXPECT_EQ(parseWinners(dir.read())[0], "Anna");
}

// "n": the reply records the winner; the newest entry then blinks on the next list only.
TEST(DeclineReply, RecordsAndLeavesTheNewestBlinkingForTheNextList) {
  WinnersDir dir;
  dir.write(kKnownTen);
  Harness h;
  h.game.winnersPath = dir.path();
  h.game.winnerName = "Anna";
  h.game.highlightNewest = true;

  h.term.at(5s, [&] {
    EXPECT_TRUE(rowsBlank(h, 1, 9));
    EXPECT_EQ(h.row(10), rowWith(30, "Whatever ya say.."));
    EXPECT_TRUE(textAt(h, 10, 30, "Whatever ya say..", 7)) << "readable on black";
    EXPECT_TRUE(rowsBlank(h, 11, 25)) << "nothing animated";
    EXPECT_EQ(parseWinners(dir.read())[0], "Anna") << "recorded before the wait";
  });
  h.term.typeAt(6s, " ");
  EXPECT_EQ(h.runOne({SceneId::DeclineReply}), next(SceneId::Menu));
  EXPECT_TRUE(rowsBlank(h, 1, 25)) << "dissolved and cleared before the menu";
  EXPECT_TRUE(h.game.highlightNewest);
  Winners shown;
  shown[0] = "Anna";
  for (int k = 1; k < 10; ++k) shown[k] = kKnownTen[k - 1];

  // Only Enter leaves; the first visit blinks, the second does not.
  h.term.keys({"\x1b", "y", "n", "\x1b[B", "\r"}, 300ms);
  EXPECT_EQ(h.runOne({SceneId::WinnersList}), next(SceneId::Menu));
  expectListRows(h, shown, 30);
  EXPECT_FALSE(h.game.highlightNewest);

  h.term.type("\r");
  EXPECT_EQ(h.runOne({SceneId::WinnersList}), next(SceneId::Menu));
  expectListRows(h, shown, 14, false);
}

// The file's names are data: escape and control bytes are shown as their glyphs.
TEST(WinnersList, ShowsTheFileAsItIsWithControlBytesAsGlyphs) {
  WinnersDir dir;
  Winners names = kKnownTen;
  names[3] = "\x1b[31mRed\x07";
  names[5] = "";
  dir.write(names);
  Harness h;
  h.game.winnersPath = dir.path();
  h.term.typeAt(5s, "\r");  // after the screen has gone out
  EXPECT_EQ(h.runOne({SceneId::WinnersList}), next(SceneId::Menu));
  expectListRows(h, names, 14);
  EXPECT_EQ(h.console.screen().rowText(12).substr(19, 9), "\x1b[31mRed\x07");
  EXPECT_NE(h.term.output.find("←"), std::string::npos);
  EXPECT_EQ(h.term.output.find('\x07'), std::string::npos);
  EXPECT_EQ(h.term.output.find("\x1b[31mRed"), std::string::npos);
}

// An entry wider than the 61 columns from column 20 starts on the next row by the line rules;
// the names after it are drawn over it.
TEST(WinnersList, ALongEntryRunsOnAndIsDrawnOver) {
  WinnersDir dir;
  Winners names = kKnownTen;
  names[3] = std::string(70, 'x');
  dir.write(names);
  Harness h;
  h.game.winnersPath = dir.path();
  h.term.typeAt(5s, "\r");
  EXPECT_EQ(h.runOne({SceneId::WinnersList}), next(SceneId::Menu));
  EXPECT_EQ(h.row(12), "") << "its own row stays empty";
  EXPECT_EQ(h.row(13), std::string(19, 'x') + "Kaarina" + std::string(44, 'x'));
  EXPECT_EQ(h.row(14), rowWith(20, "Lauri"));
}

// A winners-file failure ends the program with the console's report, on the screen as the
// failing scene left it, and exit status 0 after a key.
TEST(EndOfMatch, FileFailuresEndTheProgramWithTheReport) {
  enum class File { Missing, Directory };
  const struct {
    File file;
    SceneId scene;
    std::vector<std::string> keys;
    std::string message;
    int standingRow;  // a row of the failing screen that stays, 0 for none
    std::string standing;
  } cases[] = {
      {File::Missing, SceneId::Menu, {"\x1b[B", "\x1b[B", "\x1b[B", "\r"}, "File not found", 0, ""},
      {File::Directory, SceneId::WinnersList, {}, "Path/File access error", 0, ""},
      {File::Directory, SceneId::Victory, {"y"}, "Path/File access error", 12,
       "         Wow, ANNA! You've beaten PEKKA in  R U K !"},
      {File::Missing, SceneId::Victory, {"n"}, "File not found", 10, std::string(29, ' ') + "Whatever ya say.."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message + " from scene " + std::to_string(static_cast<int>(c.scene)));
    WinnersDir dir;
    if (c.file == File::Directory) std::filesystem::create_directory(dir.path());
    Harness h;
    h.game.winnersPath = dir.path();
    h.game.match = {"Anna", "Pekka", 1, "Pekka", {}};
    h.term.keys(c.keys, 100ms);
    h.term.typeAt(60s, " ");  // the key the report waits for

    EXPECT_EQ(h.run({c.scene}), 0);
    int reportRow = 0;
    for (int r = 1; r <= 25; ++r) {
      if (h.row(r).starts_with(c.message + " in module RUK      at address ")) reportRow = r;
    }
    ASSERT_NE(reportRow, 0);
    EXPECT_EQ(h.row(reportRow + 2), "Hit any key to return to system");
    if (c.standingRow != 0) {
      EXPECT_EQ(h.row(c.standingRow), c.standing);
    } else {
      EXPECT_EQ(reportRow, 2) << "right after the dissolve and the clear";
      EXPECT_EQ(h.row(6), "") << "the title is never drawn";
    }
  }
}

}  // namespace
}  // namespace ruk::test
