/*
 * Drives the console's line reader with scripted keys on a fake terminal and checks the value it
 * returns, the cells it leaves and the bytes it sends. Keys are queued before the read starts,
 * since readLine takes them until Enter ends the line. Where timing matters, typeAt and at place
 * keys and checks at later moments of the read.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "console/line_input.hpp"
#include "support/ansi_interpreter.hpp"
#include "support/harness.hpp"

namespace ruk::test {
namespace {

// Outer blanks go and a comma refuses the line, unless the text opens with a quote: then blanks
// and commas count up to the closing quote or the end. Only blanks may follow a closing quote, and
// a quote further in is an ordinary character.
TEST(LineValue, RulesOfATypedLine) {
  struct Case {
    const char* typed;
    std::optional<std::string> value;  // nullopt: "Redo from start"
  };
  const Case cases[] = {
      {"Anna", "Anna"},
      {"   Anna Liisa   ", "Anna Liisa"},
      {"", ""},
      {"     ", ""},
      {"Virtanen, Matti", std::nullopt},
      {",", std::nullopt},
      {"\"Virtanen, Matti\"", "Virtanen, Matti"},
      {"  \"  blanks stay  \"   ", "  blanks stay  "},
      {"\"open to the end, ", "open to the end, "},
      {"\"quoted\" tail", std::nullopt},
      {"\"\"", ""},
      {"a\"b\"", "a\"b\""},
  };
  for (const Case& c : cases) EXPECT_EQ(lineValue(c.typed), c.value) << '[' << c.typed << ']';
}

// A line typed at row 3, column 5 of a clear screen.
struct LineInput : ::testing::Test {
  Harness h;
  std::string read(const std::string& keys) {
    h.console.locate(3, 5);
    h.term.type(keys);
    return h.console.readLine();
  }
};

TEST_F(LineInput, EditingKeys) {
  const std::string left = "\x1b[D", right = "\x1b[C", home = "\x1b[H", end = "\x1b[F";
  const std::string ins = "\x1b[2~", del = "\x1b[3~", ctrlEnd = "\x1b[1;5F";
  struct Case {
    std::string keys;
    std::string value;
  };
  // Tab counts from the start of the text, not of the screen row: after ab, six blanks reach
  // column 8. In the Del case, Home and Del leave bcd, Right steps to c and Del leaves bd. The
  // literal is split after \x01 because b is a hex digit and would join the escape.
  const Case cases[] = {
      {"abc" + left + left + "X\r", "aXc"},                   // overwrite at first
      {"abc" + left + left + ins + "XY\r", "aXYbc"},          // Ins: insert
      {"abc" + left + ins + ins + "Z\r", "abZ"},              // Ins again: overwrite
      {"abc" + home + "Q" + end + "R\r", "QbcR"},
      {"abcd" + home + del + right + del + "\r", "bd"},
      {"abc\b\bx\r", "ax"},
      {"abc" + home + "\b\r", "abc"},
      {"abcdef" + left + left + left + ctrlEnd + "\r", "abc"},
      {"ab\tc\r", "ab      c"},                              // Tab to column 8 of the text
      {"a\t\tx\r", "a               x"},
      {"\tx\r", "x"},                                        // leading blanks are dropped
      {"a\x01" "b\x1b[15~\x1b" "OPc\r", "abc"},               // control keys beep, function keys nothing
      {std::string("\xc3\xa4") + "\xe2\x82\xac" + "x\r", "\x84x"},  // ä kept, € has no byte: refused
  };
  for (const Case& c : cases) {
    Harness fresh;
    fresh.console.locate(3, 5);
    fresh.term.type(c.keys);
    EXPECT_EQ(fresh.console.readLine(), c.value) << c.keys;
  }
}

TEST_F(LineInput, EscErasesTheLine) {
  h.console.locate(3, 5);
  h.term.type("abc\x1b");
  // A lone Esc also begins key sequences, so d comes 100 ms later to be read as a key of its own.
  h.term.typeAt(std::chrono::milliseconds(100), "d\r");
  EXPECT_EQ(h.console.readLine(), "d");
  EXPECT_EQ(h.row(3), "    d");
}

TEST_F(LineInput, EchoesInTheCurrentColourAndEndsOnTheNextRow) {
  h.console.setColor(14, 1);
  EXPECT_EQ(read("  Pekka  \r"), "Pekka");
  EXPECT_EQ(h.text(3, 5, 9), "  Pekka  ");
  EXPECT_EQ(h.cell(3, 7), (Cell{'P', 14, 1}));
  EXPECT_EQ(h.console.screen().row(), 4);
  EXPECT_EQ(h.console.screen().col(), 1);
}

TEST_F(LineInput, BackspaceAndDeleteBlankTheCellsLeftBehind) {
  // Two backspaces leave abcd, then Home and Del take the a; an f, e or second d left on the row
  // would fail the check below.
  EXPECT_EQ(read("abcdef\b\b\x1b[H\x1b[3~\r"), "bcd");
  EXPECT_EQ(h.row(3), "    bcd");
}

TEST_F(LineInput, RefusedLineIsAskedAgainAfterRedoFromStart) {
  // The comma refuses the first line, and the retry takes its keys from the same queue, starting
  // at column 1 instead of 5.
  EXPECT_EQ(read("Virtanen, Matti\rMatti\r"), "Matti");
  EXPECT_EQ(h.row(3), "    Virtanen, Matti");
  EXPECT_EQ(h.row(4), "");
  EXPECT_EQ(h.row(5), "Redo from start");
  EXPECT_EQ(h.row(6), "Matti");
  EXPECT_EQ(h.console.screen().row(), 7);
}

TEST_F(LineInput, At255CharactersMoreBeep) {
  const std::string value = read(std::string(256, 'x') + "\r");
  EXPECT_EQ(value, std::string(255, 'x'));
  EXPECT_NE(h.term.output.find('\a'), std::string::npos);
}

TEST_F(LineInput, LongLineRunsOverRowsAndScrollsAtTheBottom) {
  // The first 80 characters fill row 24 and the other 20 force one scroll; Enter forces another,
  // so the pieces end on rows 22 and 23.
  h.console.locate(24, 1);
  h.term.type(std::string(100, 'y') + "\r");
  EXPECT_EQ(h.console.readLine(), std::string(100, 'y'));
  EXPECT_EQ(h.row(22), std::string(80, 'y'));
  EXPECT_EQ(h.row(23), std::string(20, 'y'));
  EXPECT_EQ(h.row(24), "");
  EXPECT_EQ(h.console.screen().row(), 24);
}

// From row 25 the text runs on at row 24 after one scroll, and row 25 keeps its first piece.
TEST_F(LineInput, LineFromRow25RunsOnInTheWindow) {
  h.console.locate(20, 1);
  h.console.put("mark");
  h.console.locate(25, 1);
  // Typing puts 80 characters on row 25 and 20 on row 24. The 25 backspaces clear those 20, then 5
  // more across the row break, leaving 75.
  h.term.type(std::string(100, 'y') + std::string(25, '\b') + "\r");
  EXPECT_EQ(h.console.readLine(), std::string(75, 'y'));
  EXPECT_EQ(h.row(25), std::string(75, 'y'));
  EXPECT_EQ(h.row(18), "mark") << "one scroll for the second piece, one for Enter";
  for (int r = 19; r <= 24; ++r) EXPECT_EQ(h.row(r), "") << r;
  EXPECT_EQ(h.console.screen().row(), 24);
}

TEST_F(LineInput, CursorShowsOnlyWhileTheLineIsRead) {
  h.term.at(std::chrono::milliseconds(10), [&] {
    EXPECT_NE(h.term.output.rfind("\x1b[?25h"), std::string::npos);
  });
  h.term.typeAt(std::chrono::milliseconds(20), "ok\r");
  read("");
  h.console.present();
  const auto shown = h.term.output.rfind("\x1b[?25h");
  const auto hidden = h.term.output.rfind("\x1b[?25l");
  // npos is the largest value, so without this a missing hide sequence would pass the comparison
  // below.
  ASSERT_NE(hidden, std::string::npos);
  EXPECT_GT(hidden, shown);
}

// The cursor's look is the game's only while the line is read: the terminal's own comes back
// with the program's end.
TEST_F(LineInput, CursorIsAnUnderlineInTheTextColourUntilTheProgramEnds) {
  AnsiInterpreter term(xtermProfile());
  h.console.setColor(14, 1);
  h.term.at(std::chrono::milliseconds(10), [&] {
    term.feed(h.term.output);
    EXPECT_EQ(term.cursorVisible(), true);
    EXPECT_TRUE(term.cursorUnderlined());
    EXPECT_EQ(term.cursorColor(), "#FFFF55");
  });
  h.term.typeAt(std::chrono::milliseconds(20), "ok\r");
  // The second interpreter gets only the bytes from here on, so it sees the look set and then
  // taken back.
  const std::size_t before = h.term.output.size();
  EXPECT_EQ(h.console.readLine(), "ok");
  h.console.finish();
  AnsiInterpreter after(xtermProfile());
  after.feed(h.term.output.substr(before));
  EXPECT_FALSE(after.cursorUnderlined());
  EXPECT_EQ(after.cursorColor(), "");
  EXPECT_TRUE(h.term.output.ends_with(kBaseRestore)) << "the look went back with the last screen";
}

TEST_F(LineInput, CtrlCWritesBreakBehindTheTextAndEndsWithTheClosingSteps) {
  h.console.locate(3, 5);
  // Two Lefts put the cursor on b, so the row check shows that *Break* goes behind the whole text,
  // not at the cursor.
  h.term.type("abc\x1b[D\x1b[D");
  h.term.typeAt(std::chrono::milliseconds(50), "\x03");
  h.term.typeAt(std::chrono::seconds(2), "k");
  EXPECT_THROW(h.console.readLine(), BreakRequested);
  h.console.reportBreak();
  EXPECT_EQ(h.row(3), "    abc*Break*");
  EXPECT_EQ(h.row(4), "Hit any key to return to system");
  EXPECT_EQ(h.console.screen().row(), 5);
  EXPECT_EQ(h.console.screen().col(), 1);
}

}  // namespace
}  // namespace ruk::test
