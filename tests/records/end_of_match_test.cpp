// The end of a match through the real scene loop: the victory screen, the winners list and
// the decline reply, against a winners file of ten known names in a folder of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/cp437.hpp"
#include "records/scenes.hpp"
#include "records/winners_dir.hpp"
#include "support/harness.hpp"

namespace ruk::test {
namespace {

// Wraps the id in the optional that runOne returns, so the expected next scene can be compared
// directly.
std::optional<Scene> next(SceneId id) { return Scene{id}; }

// From the menu's first entry: both names, then six takes in which player 2 takes the last block.
void scriptMatch(Harness& h, const std::string& name1, const std::string& name2) {
  h.term.keys({"\r", " ", name1 + "\r", " ", name2 + "\r", " ", " ", " "});
  // The twelve keys form six pairs, one per take, the last two confirmed with "y". With turns
  // alternating, the sixth take falls to player 2, who loses by it, so name1 is the winner the
  // tests expect. Reordering or adding a take would turn the result round.
  h.term.keys({"5", "5", "4", "4", "3", "3", "2", "1", "2", "y", "1", "y"});
}

// Checks the ten entries on rows 9 to 18 and the fixed texts around them. Names are given as CP437
// bytes, newest first. newestColor is 30 for a blinking first entry (14 + 16) or 14 for a steady
// one. Columns 28 to 43 of the title row are left unchecked, because the logo is drawn there.
void expectListRows(const Harness& h, const Winners& names, int newestColor) {
  EXPECT_EQ(h.text(6, 10, 18), "LAST 10 WINNERS IN");
  EXPECT_EQ(h.text(6, 44, 1), ":");
  EXPECT_EQ(h.cell(6, 10).fg, 12);
  for (int k = 0; k < 10; ++k) {
    // An empty entry must leave its row wholly blank, without indentation, and it has no cell
    // whose colour could be checked.
    const std::string shown = names[k].empty() ? "" : std::string(19, ' ') + cp437ToUtf8(names[k]);
    EXPECT_EQ(h.row(9 + k), shown) << "entry " << k;
    if (!names[k].empty()) {
      EXPECT_EQ(h.cell(9 + k, 20).fg, k == 0 ? newestColor : 14) << "entry " << k;
    }
  }
  EXPECT_EQ(h.row(22), "         Paina Enteriä. Löydät sen avainpöydältäsi.. :)");
  EXPECT_EQ(h.cell(22, 10).fg, 8);
}

TEST(EndOfMatch, WholeMatchRecordsTheWinnerAndShowsItBlinking) {
  WinnersDir dir;
  dir.write(kKnownTen);
  Harness h;
  h.game.winnersPath = dir.path();
  scriptMatch(h, "Anna", "Pekka");
  // Looks one second before the answer is typed, while the victory screen still stands and the
  // file must be untouched.
  h.term.at(59s, [&] {
    EXPECT_EQ(h.text(10, 20, 18), "CONGRATULATIONS!!!");
    EXPECT_EQ(h.cell(10, 20).fg, 25);
    EXPECT_EQ(h.row(12), "         Wow, ANNA! You've beaten PEKKA in  R U K !");
    EXPECT_EQ(h.cell(12, 10).fg, 14);
    EXPECT_EQ(h.row(15), "         Would you like to see last 10 winners in RUK? [Y/N]");
    EXPECT_EQ(h.cell(15, 10).fg, 11);
    EXPECT_EQ(dir.read(), formatWinners(kKnownTen)) << "nothing recorded before the answer";
  });
  h.term.typeAt(60s, "y");
  // The list leaves only on Enter, which is never sent, so the run ends at this horizon with -1.
  h.term.horizon = 70s;

  EXPECT_EQ(h.run({SceneId::Menu}), -1) << "left waiting on the list";
  EXPECT_EQ(h.game.winnerName, "Anna");
  EXPECT_TRUE(h.game.highlightNewest);
  std::string expected = "Anna\r\n";
  // Only nine old names follow: the new one goes in front and the tenth drops out, which keeps the
  // file at ten lines.
  for (int k = 0; k < 9; ++k) expected += kKnownTen[k] + "\r\n";
  EXPECT_EQ(dir.read(), expected);
  Winners shown;
  shown[0] = "Anna";
  for (int k = 1; k < 10; ++k) shown[k] = kKnownTen[k - 1];
  expectListRows(h, shown, 30);
  // The three pieces are 12 + 12 + 11 = 35 cells, so a single drawn cell in the gap is enough to
  // differ from 35 blanks.
  EXPECT_NE(h.text(5, 30, 12) + h.text(6, 30, 12) + h.text(7, 30, 11), std::string(35, ' '))
      << "the list instance draws the logo into the title's gap";
  for (int r = 19; r <= 21; ++r) EXPECT_EQ(h.row(r), "") << "no signature on the list, row " << r;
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
  // Reading the file back must give the comma name whole and the other nine in their places.
  EXPECT_EQ(parseWinners(dir.read()), shown);
  const std::string bytes = dir.read();
  // Counts the raw line ends, so a surplus line shows up even if parsing still yields the expected
  // ten names. Stepping by 2 passes over the pair just found.
  std::size_t lines = 0;
  for (std::size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, 10u) << bytes;
}

// The loser is the name in currentName and the winner is the other player. Equal names must work
// too. Only ASCII letters are capitalised on screen: "J\x94r\x94" shows as JöRö, while winnerName
// keeps the typed bytes.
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
    // A capital "Y" must not count as yes, since that would lead to the list instead of the
    // decline reply.
    h.term.keys({"Y", "N", "\x1b[A", "\r", "n"}, 200ms);
    EXPECT_EQ(h.runOne({SceneId::Victory}), next(SceneId::DeclineReply)) << c.line;
    EXPECT_EQ(h.row(12), "         " + c.line);
    EXPECT_EQ(h.game.winnerName, c.winner) << "recorded as typed";
    EXPECT_TRUE(h.game.highlightNewest);
  }
}

// "n": the reply records the winner; the newest entry then blinks on the next list only.
TEST(DeclineReply, RecordsAndLeavesTheNewestBlinkingForTheNextList) {
  WinnersDir dir;
  dir.write(kKnownTen);
  Harness h;
  h.game.winnersPath = dir.path();
  // Sets by hand what the victory scene leaves behind, because this test starts at the reply.
  h.game.winnerName = "Anna";
  h.game.highlightNewest = true;

  h.term.at(5s, [&] {
    EXPECT_EQ(h.row(10), std::string(29, ' ') + "Whatever ya say..");
    EXPECT_EQ(h.cell(10, 30).fg, 7) << "readable on black";
    EXPECT_EQ(parseWinners(dir.read())[0], "Anna") << "recorded before the wait";
  });
  h.term.typeAt(6s, " ");
  EXPECT_EQ(h.runOne({SceneId::DeclineReply}), next(SceneId::Menu));
  EXPECT_TRUE(h.game.highlightNewest);
  Winners shown;
  shown[0] = "Anna";
  for (int k = 1; k < 10; ++k) shown[k] = kKnownTen[k - 1];

  // Only Enter leaves; the first visit blinks, the second does not.
  h.term.keys({"\x1b", "y", "n", "\x1b[B", "\r"}, 300ms);
  EXPECT_EQ(h.runOne({SceneId::WinnersList}), next(SceneId::Menu));
  expectListRows(h, shown, 30);
  EXPECT_FALSE(h.game.highlightNewest);

  // The first visit cleared highlightNewest, so the same list now has its first entry in steady
  // 14.
  h.term.type("\r");
  EXPECT_EQ(h.runOne({SceneId::WinnersList}), next(SceneId::Menu));
  expectListRows(h, shown, 14);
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
  // Entry 3 stands on row 12 (9 + 3). The screen model keeps the nine raw bytes, ESC and BEL
  // included; they become glyphs only on the way to the terminal.
  EXPECT_EQ(h.console.screen().rowText(12).substr(19, 9), "\x1b[31mRed\x07");
  EXPECT_NE(h.term.output.find("←"), std::string::npos);
  // This searches the whole output, so a control sequence ending in BEL, such as one setting the
  // cursor colour, would fail it as well.
  EXPECT_EQ(h.term.output.find('\x07'), std::string::npos);
  EXPECT_EQ(h.term.output.find("\x1b[31mRed"), std::string::npos);
}

// A winners-file failure ends the program with the console's report, on the screen as the
// failing scene left it, and exit status 0 after a key.
TEST(EndOfMatch, FileFailuresEndTheProgramWithTheReport) {
  // Missing leaves the path empty; Directory puts a folder where the file should be, so the path
  // exists but cannot be used as a file.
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
  // The two victory cases also pin the order of work: after "y" the file is touched while the
  // victory text still stands, and after "n" only once the reply text is drawn.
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
    // The report's row depends on what the failing scene left on screen, so it is searched for.
    // Rows start at 1, which leaves 0 to mean not found.
    for (int r = 1; r <= 25; ++r) {
      if (h.row(r).starts_with(c.message + " in module RUK      at address ")) reportRow = r;
    }
    // Stops the whole test, later cases included, since the checks below count from this row.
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
