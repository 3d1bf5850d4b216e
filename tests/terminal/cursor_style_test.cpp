/*
 * Checks which bytes change the cursor's look and which put it back, first on the styler alone and
 * then through a whole console on the fake terminal. The styler's steps build on each other:
 * lookFor answers with only the difference from the look before it, so their order matters. The
 * console tests compare what was written with the restore bytes the terminal holds for its other
 * ways out.
 */
#include "terminal/cursor_style.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/harness.hpp"
#include "support/terminal_data.hpp"
#include "terminal/terminal_profile.hpp"

namespace ruk {
namespace {

using test::Harness;
using test::xtermProfile;

std::size_t count(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(CursorStyler, PutsBackOnlyWhatTheGameChanged) {
  CursorStyler styler(xtermProfile());
  EXPECT_EQ(styler.restore(), kBaseRestore) << "nothing changed yet";
  EXPECT_EQ(styler.lookFor(CursorStyler::kOwnLook), "") << "its own look is what it has";
  EXPECT_EQ(styler.lookFor(14), "\x1b[3 q\x1b]12;#FFFF55\a");
  // Asking for the restore bytes does not count as sending them: the next look still leaves out
  // the shape.
  EXPECT_EQ(styler.restore(), "\x1b[0m\x1b[2 q\x1b]112\a\x1b[?25h");
  EXPECT_EQ(styler.lookFor(7), "\x1b]12;#AAAAAA\a") << "the shape stays; only the colour goes out";
  EXPECT_EQ(styler.lookFor(CursorStyler::kOwnLook), "\x1b[2 q\x1b]112\a");
  EXPECT_EQ(styler.restore(), kBaseRestore) << "given back already";
  styler.forget();
  EXPECT_EQ(styler.lookFor(CursorStyler::kOwnLook), "") << "a resume does not put back what was not changed";

  // A colour that cannot be put back (rxvt-unicode) is not asked of a way out.
  TerminalProfile urxvt = xtermProfile();
  urxvt.cursorColorReset.clear();
  CursorStyler noReset(urxvt);
  noReset.lookFor(14);
  EXPECT_EQ(noReset.restore(), "\x1b[0m\x1b[2 q\x1b[?25h");
}

TEST(CursorStyle, ShapeSequences) {
  EXPECT_EQ(cursorShapeStyle("\x1b[0 q"), 0);
  EXPECT_EQ(cursorShapeStyle("\x1b[ q"), 0);
  EXPECT_EQ(cursorShapeStyle("\x1b[4 q"), 4);
  // A style of 7, two digits, a missing space or anything before or after the sequence gives -1,
  // so a string that carries a second command is not taken for a shape.
  for (const char* other : {"\x1b[7 q", "\x1b[12 q", "\x1b[2q", "\x1b]0;x\a\x1b[0 q", "\x1b[0 q\x1b]52;c;eA==\a", ""}) {
    EXPECT_EQ(cursorShapeStyle(other), -1) << other;
  }
}

TEST(CursorStyleConsole, AGameWithoutALineLeavesTheCursorAlone) {
  Harness h;
  h.console.put("x");
  h.console.finish();
  EXPECT_TRUE(h.term.output.ends_with(kBaseRestore));
  EXPECT_EQ(h.term.output.find(" q"), std::string::npos) << "no shape sent";
  // The colour's set (12) and its reset (112) both begin with these bytes, so one search covers
  // both.
  EXPECT_EQ(h.term.output.find("\x1b]1"), std::string::npos) << "no colour sent";
  EXPECT_EQ(h.term.restoreBytes, kBaseRestore) << "after the end only the base: no cursor look";
}

TEST(CursorStyleConsole, ALineReadIsPutBackOnceAndEveryWayOutKnowsMeanwhile) {
  Harness h;
  h.console.setColor(14, 1);
  std::string duringLine;
  // Runs at 10 ms, while readLine waits for the input due at 20 ms, so it sees the restore bytes
  // as they stand in the middle of a line.
  h.term.at(std::chrono::milliseconds(10), [&] { duringLine = h.term.restoreBytes; });
  h.term.typeAt(std::chrono::milliseconds(20), "ok\r");
  EXPECT_EQ(h.console.readLine(), "ok");
  EXPECT_EQ(duringLine, "\x1b[1H\x1b[0m\x1b[2 q\x1b]112\a\x1b[?25h") << "below the blank screen, then the look";
  h.console.finish();
  // One reset in the whole output means that the end of the line sent it and finish did not send
  // it again.
  EXPECT_EQ(count(h.term.output, "\x1b[2 q"), 1u);
  EXPECT_EQ(count(h.term.output, "\x1b]112\a"), 1u);
  EXPECT_EQ(h.term.restoreBytes, kBaseRestore);
  EXPECT_TRUE(h.term.output.ends_with(kBaseRestore));
}

}  // namespace
}  // namespace ruk
