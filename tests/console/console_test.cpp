#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "console/dissolve.hpp"
#include "render/screen_placement.hpp"
#include "support/ansi_interpreter.hpp"
#include "support/harness.hpp"
#include "support/terminal_data.hpp"
#include "terminal/charset.hpp"
#include "terminal/terminfo.hpp"

namespace ruk::test {
namespace {

// The line-drawing set is left at the end of every present; a way out that cuts one short
// leaves it too, and so does the program's end.
TEST(CharacterSet, EveryWayOutLeavesTheLineDrawingSet) {
  TerminalProfile latin1 = xtermProfile();
  const std::optional<Terminfo> xterm = parseTerminfo(terminfoFixture("xterm"));
  latin1.glyphs = glyphSetFor(Charset::Latin1, &*xterm);
  Harness h(latin1);
  h.console.put("\xC4\xC4>");
  h.console.present();
  EXPECT_NE(h.term.output.find("\x1b(0qq\x1b(B>"), std::string::npos);
  EXPECT_EQ(h.term.restoreBytes.substr(0, 3), "\x1b(B");
  h.console.finish();
  EXPECT_NE(h.term.output.rfind("\x1b(B"), h.term.output.find("\x1b(0qq\x1b(B>") + 5) << "sent again at the end";
}

TEST(CharacterSet, TheRequestToEnlargeGoesOutInTheTerminalsSet) {
  const struct {
    Charset charset;
    const char* times;
  } cases[] = {{Charset::Latin1, "\xD7"}, {Charset::Ascii, "x"}};
  for (const auto& c : cases) {
    TerminalProfile profile = xtermProfile();
    profile.glyphs = glyphSetFor(c.charset, nullptr);
    Harness h(profile);
    h.console.present();
    h.term.resize(70, 20);
    const std::size_t from = h.term.output.size();
    h.console.present();
    EXPECT_EQ(h.term.output.substr(from), std::string("\x1b[0m\x1b[H\x1b[2J\x1b[?25lRUK needs a window of at least 80") +
                                              c.times + "24; this one is 70" + c.times + "20.");
  }
}

TEST(FailureReport, TextLayoutAndClosingSteps) {
  Harness h;
  h.console.setColor(10, 1);
  h.console.locate(5, 30);
  h.term.type("early");  // dropped: only a key pressed after the report counts
  h.term.typeAt(std::chrono::milliseconds(100), "late");  // on its way while the report settles
  h.term.typeAt(std::chrono::seconds(3), "k");
  h.console.reportFailure(Failure("File not found", 0x0035'0012));
  EXPECT_EQ(h.row(6), "File not found in module RUK      at address 0035:0012");
  EXPECT_EQ(h.cell(6, 1), (Cell{'F', 10, 1})) << "drawn in the current colour when it can be read";
  EXPECT_EQ(h.row(7), "");
  EXPECT_EQ(h.row(8), "Hit any key to return to system");
  EXPECT_EQ(h.console.screen().row(), 9);
  EXPECT_GE(h.clock.now(), std::chrono::seconds(3)) << "it waited for the late key";
}

TEST(FailureReport, AfterADissolveItIsDrawnInColourSeven) {
  Harness h;
  dissolve(h.console);
  h.console.clearScreen();
  h.term.typeAt(std::chrono::seconds(3), "k");
  h.console.reportFailure(Failure("Path/File access error", 0x0035'0013));
  EXPECT_EQ(h.row(2), "Path/File access error in module RUK      at address 0035:0013");
  EXPECT_EQ(h.cell(2, 1).fg, 7);
  EXPECT_EQ(h.cell(4, 1).fg, 7);
}

TEST(FailureReport, CtrlCAtTheReportCountsAsTheKey) {
  Harness h;
  h.term.typeAt(std::chrono::seconds(1), "\x03");
  h.console.reportBreak();
  EXPECT_EQ(h.row(1), "*Break*");
  EXPECT_EQ(h.row(2), "Hit any key to return to system");
}

TEST(Pause, KeysTypedMeanwhileStayBuffered) {
  Harness h;
  h.term.typeAt(std::chrono::milliseconds(30), "a");
  h.term.typeAt(std::chrono::milliseconds(60), "\x1b[A");
  h.console.pause(Rest::p20);
  EXPECT_EQ(h.clock.now(), pauseDuration(20));
  EXPECT_EQ(h.console.readKey(), "a");
  EXPECT_EQ(h.console.readKey(), std::string("\0H", 2));
  EXPECT_EQ(h.console.readKey(), "");
}

TEST(Keys, LoneEscIsAKeyOnlyOnceNothingFollows) {
  Harness h;
  h.term.type("\x1b");
  h.term.typeAt(std::chrono::seconds(1), "x");
  EXPECT_EQ(h.console.waitKey(), "\x1b");
  EXPECT_LT(h.clock.now(), std::chrono::milliseconds(100));
  EXPECT_EQ(h.console.waitKey(), "x");
}

// The lone-Esc rule holds wherever the bytes come in: an Esc whose next byte came only after
// the timeout is the Esc key, also when both came while the console was resting.
TEST(Keys, EscThenAKeyLaterDuringAnyWaitAreTwoKeys) {
  using namespace std::chrono_literals;
  const struct {
    const char* wait;
    Duration escAt;
    std::function<void(Console&)> run;
  } waits[] = {
      {"rest", 10ms, [](Console& c) { c.pause(Rest::p20); }},
      {"dissolve", 300ms, [](Console& c) { dissolve(c); }},
      {"idle", 10ms, [](Console& c) { c.idleUntil(c.now() + 200ms); }},
  };
  const std::pair<const char*, std::string> keys[] = {{"Down", "\x1b[B"}, {"digit", "3"}, {"Esc", "\x1b"}};
  for (const auto& w : waits) {
    for (const auto& [name, bytes] : keys) {
      for (const Duration gap : {30ms, 90ms}) {
        SCOPED_TRACE(std::string(w.wait) + ", Esc then " + name + " " + std::to_string(gap.count() / 1'000'000) + " ms later");
        Harness h;
        h.term.typeAt(w.escAt, "\x1b");
        h.term.typeAt(w.escAt + gap, bytes);
        w.run(h.console);
        while (h.console.now() < w.escAt + gap) h.console.idleUntil(w.escAt + gap);  // the idle wait ends early
        EXPECT_EQ(h.console.readKey(), "\x1b");
        h.term.typeAt(h.console.now() + 1s, "z");  // behind the key, so a lone Esc is decided by silence
        const std::string second = h.console.waitKey();
        EXPECT_EQ(second, name == std::string("Down") ? std::string("\0P", 2) : bytes);
      }
    }
  }
}

// A wait woken by what is no input (a resize, a resume) ends, on the real clock as on the test
// clock, so the caller looks again; only a blink toggle is waited past.
TEST(Idle, AnEarlyWakeWithoutInputEndsTheWaitOnTheRealClock) {
  struct WokenAtOnce : Terminal {
    int reads = 0;
    void write(std::string_view) override {}
    std::string read(std::optional<Duration>) override {
      if (++reads > 1) throw std::runtime_error("waited on after the wake");
      return "";
    }
    TerminalSize size() override { return {}; }
    bool takeRedrawRequest() override { return false; }
    void suspend() override {}
  } terminal;
  SystemClock clock;
  Console console(terminal, clock, ColorMode::Palette256);
  EXPECT_FALSE(console.idleUntil(console.now() + std::chrono::hours(1)));
  EXPECT_EQ(terminal.reads, 1);
}

TEST(TypeAhead, KeysBeyondTheBoundAreDroppedWithOneBeepPerBurst) {
  Harness h;
  const std::size_t bound = Console::kTypeAheadKeys;
  const auto beeps = [&] { return std::count(h.term.output.begin(), h.term.output.end(), '\a'); };
  h.term.type(std::string(bound, 'a') + "b" + std::string(900, 'c'));  // one read
  h.term.type(std::string(100, 'd'));                                    // and more of the burst
  h.console.pause(Rest::p20);
  EXPECT_EQ(h.console.waitingKeys(), bound);
  EXPECT_EQ(beeps(), 1) << "one beep for the whole burst";
  for (std::size_t i = 0; i < bound; ++i) ASSERT_EQ(h.console.readKey(), "a") << i;
  EXPECT_EQ(h.console.readKey(), "") << "nothing behind the bound was kept";

  h.term.type(std::string(bound + 1, 'e'));  // the type-ahead was emptied: a new burst
  h.console.pause(Rest::p20);
  EXPECT_EQ(beeps(), 2);
  EXPECT_EQ(h.console.readKey(), "e");
  h.term.type("fg");  // room for one again; the game has not caught up, so no second beep
  h.console.pause(Rest::p20);
  EXPECT_EQ(beeps(), 2);
  EXPECT_EQ(h.console.waitingKeys(), bound);
}

TEST(Present, SendsNothingWhenNothingChanged) {
  Harness h;
  h.console.put("hello");
  h.console.present();
  const int writes = h.term.writes;
  h.console.present();
  EXPECT_EQ(h.term.writes, writes);
}

// What a pass of an animated screen costs on a real terminal: each call of the seam is a
// system call there. One write of the frame and one wait; a resize asks for the size once more.
TEST(Present, AnAnimatedPassMakesTwoTerminalCallsAndAStillScreenNone) {
  constexpr int kPasses = 52;  // two logo cycles, after the first pass
  Harness h;
  const Duration pass = pauseDuration(20);
  const auto calls = [&] { return h.term.reads + h.term.writes + h.term.sizeQueries; };
  int atStart = 0, atEnd = 0, sizesAfterResize = 0;
  h.term.at(pass + pass / 2, [&] { atStart = calls(); });
  h.term.at(pass * (1 + kPasses) + pass / 2, [&] {
    atEnd = calls();
    h.term.resize(100, 30);
  });
  h.term.at(pass * (3 + kPasses), [&] { sizesAfterResize = h.term.sizeQueries; });
  h.term.horizon = pass * (4 + kPasses);
  h.run({SceneId::Title});
  EXPECT_LE(atEnd - atStart, 2 * kPasses);
  EXPECT_EQ(sizesAfterResize, 2) << "asked at start and after the resize only";

  // A screen that waits for a key and shows nothing that blinks: one wait, for good.
  Harness still;
  still.console.put("still");
  still.term.typeAt(std::chrono::minutes(5), "k");
  still.console.waitKey();
  EXPECT_EQ(still.term.reads, 1);
  EXPECT_EQ(still.term.writes, 1);
}

// ---- The window ----

std::string ofSize(int cols, int rows) { return std::to_string(cols) + "\xc3\x97" + std::to_string(rows); }

TEST(Window, TooSmallShowsOneFittedLineUntilItIsLargeEnough) {
  struct Case {
    int cols, rows;
    const char* request;
  };
  const Case cases[] = {
      {79, 24, "RUK needs a window of at least 80\xc3\x97" "24; this one is 79\xc3\x97" "24. Enlarge it to go on."},
      {80, 23, "RUK needs a window of at least 80\xc3\x97" "24; this one is 80\xc3\x97" "23. Enlarge it to go on."},
      {70, 20, "RUK needs a window of at least 80\xc3\x97" "24; this one is 70\xc3\x97" "20."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ofSize(c.cols, c.rows));
    Harness h;
    h.console.put("game");
    h.console.present();
    h.term.resize(c.cols, c.rows);
    const std::size_t from = h.term.output.size();
    h.console.present();
    EXPECT_EQ(h.term.output.substr(from), std::string("\x1b[0m\x1b[H\x1b[2J\x1b[?25l") + c.request);
    h.console.put(" goes on");
    const std::size_t before = h.term.output.size();
    h.console.present();
    EXPECT_EQ(h.term.output.size(), before) << "nothing is drawn while it is too small";
    h.term.resize(80, 25);
    h.console.present();
    AnsiInterpreter term(xtermProfile());
    ASSERT_NO_THROW(term.feed(h.term.output.substr(before)));
    EXPECT_EQ(term.firstDifference(h.console.screen(), BlinkPhase::Shown), "") << "redrawn whole";
    EXPECT_EQ(h.row(1), "game goes on");
  }
}

TEST(Window, EightyByTwentyFourPlaysWhileRowTwentyFiveShowsNothing) {
  Harness h;
  h.term.resize(80, 24);
  h.console.setColor(14, 1);
  h.console.locate(24, 1);
  h.console.put(std::string(80, 'x'));  // the last row the window has, to its last column
  h.console.present();
  AnsiInterpreter term(xtermProfile(), {80, 24});
  ASSERT_NO_THROW(term.feed(h.term.output)) << "nothing reaches for row 25";
  EXPECT_EQ(term.firstDifference(h.console.screen(), BlinkPhase::Shown, *placeScreen({80, 24}, false)), "");

  h.console.locate(25, 1);
  h.console.put("!");
  const std::size_t from = h.term.output.size();
  h.console.present();
  EXPECT_EQ(h.term.output.substr(from),
            "\x1b[0m\x1b[H\x1b[2J\x1b[?25lRUK needs a window of at least 80\xc3\x97" "25; this one is 80\xc3\x97" "24. "
            "Enlarge it to go on.");
}

TEST(Window, KeysTypedWhileTheRequestStandsAreDropped) {
  Harness h;
  h.term.resize(79, 24);
  h.term.type("2\r");
  h.console.pause(Rest::p20);
  h.term.at(std::chrono::milliseconds(200), [&] { h.term.resize(80, 24); });
  h.term.typeAt(std::chrono::milliseconds(300), "y");
  EXPECT_EQ(h.console.waitKey(), "y") << "the keys typed while it was too small did nothing";
  EXPECT_EQ(h.console.readKey(), "");
}

TEST(Window, ALargerWindowShowsTheScreenInItsMiddleBlackAroundIt) {
  for (const TerminalProfile& profile : {xtermProfile(ColorMode::Ansi16), plainProfile(ColorMode::Palette256)}) {
    SCOPED_TRACE(profile.backColorErase ? "back-colour erase" : "no back-colour erase");
    Harness h(profile);
    h.term.resize(120, 40);
    h.console.setColor(15, 1);
    h.console.clearScreen();
    h.console.locate(25, 80);
    h.console.put("z");
    h.console.present();
    AnsiInterpreter term(profile, {120, 40});
    ASSERT_NO_THROW(term.feed(h.term.output));
    const ScreenPlacement middle = *placeScreen({120, 40}, false);
    EXPECT_EQ(term.firstDifference(h.console.screen(), BlinkPhase::Shown, middle), "");
    EXPECT_EQ(term.at(32, 100).glyph, U'z');

    // A resize: the terminal's cells are not known any more; all is drawn again in the new middle.
    h.term.resize(100, 30);
    const std::size_t from = h.term.output.size();
    h.console.present();
    AnsiInterpreter resized(profile, {100, 30});
    ASSERT_NO_THROW(resized.feed(h.term.output.substr(from)));
    EXPECT_EQ(resized.firstDifference(h.console.screen(), BlinkPhase::Shown, *placeScreen({100, 30}, false)), "");
  }
}

// The black around the screen goes out once, on a full redraw; a clear of the screen, as every
// scene does, erases the screen's own rows only.
TEST(Window, TheBlackAroundTheScreenGoesOutOnceAndNotWithEveryClear) {
  for (const TerminalProfile& profile : {xtermProfile(ColorMode::Palette256), plainProfile(ColorMode::Palette256)}) {
    SCOPED_TRACE(profile.backColorErase ? "back-colour erase" : "no back-colour erase");
    const auto clearCost = [&](TerminalSize window) {
      Harness h(profile);
      h.term.resize(window.cols, window.rows);
      h.console.put("menu");
      h.console.present();
      const std::size_t before = h.term.output.size();
      RecordProperty("redraw_bytes_" + std::to_string(window.cols) + "x" + std::to_string(window.rows) +
                         (profile.backColorErase ? "_bce" : "_plain"),
                     std::to_string(before));
      h.console.setColor(7, 0);
      h.console.clearScreen();
      h.console.put("next scene");
      h.console.present();
      const std::size_t after = h.term.output.size();
      RecordProperty("clear_bytes_" + std::to_string(window.cols) + "x" + std::to_string(window.rows) +
                         (profile.backColorErase ? "_bce" : "_plain"),
                     std::to_string(after - before));
      return after - before;
    };
    const std::size_t plain = clearCost({80, 25});
    const std::size_t wide = clearCost({200, 60});
    // The 200×60 window has 10000 cells around the screen; its clear may cost a few erases more.
    EXPECT_LT(wide, plain + 512) << plain;
  }
}

// Where erases cannot make the black around the screen, a full redraw of a large window is
// mostly spaces: they go out as they are made, so what a present holds stays small whatever
// the window.
TEST(Window, AFullRedrawOfALargeWindowGoesOutInParts) {
  constexpr TerminalSize kWindow{3000, 400};
  constexpr std::size_t kHeld = 64 * 1024;
  const TerminalProfile profile = plainProfile(ColorMode::Palette256);
  Harness h(profile);
  h.term.resize(kWindow.cols, kWindow.rows);
  h.console.put("menu");
  h.console.present();
  EXPECT_GT(h.term.output.size(), std::size_t(kWindow.cols) * kWindow.rows);
  EXPECT_GT(h.term.writes, 1);
  EXPECT_LE(h.term.largestWrite, kHeld + kWindow.cols + 32);
  AnsiInterpreter term(profile, kWindow);
  ASSERT_NO_THROW(term.feed(h.term.output));
  EXPECT_EQ(term.firstDifference(h.console.screen(), BlinkPhase::Shown, *placeScreen(kWindow, false)), "");
}

// At the end and before a stop the cursor goes to column 1 below the last row that shows
// anything, in the window's rows, so the shell writes after the screen. A signal, a stop from
// outside or a crash sends what the terminal holds for every way out: the same move, made
// ready as the screen changes; the end makes it once and leaves it out of the way out after.
TEST(Window, TheEndAndASuspendLeaveTheCursorBelowTheScreen) {
  struct Case {
    const char* what;
    TerminalSize window;
    int lastRow;  // the screen's last row that shows anything, 0 for none
    std::string tail;
  };
  const std::string restore(kBaseRestore);
  const Case cases[] = {
      {"80x25", {80, 25}, 23, "\x1b[24H" + restore},
      {"80x24", {80, 24}, 23, "\x1b[24H" + restore},
      {"in the middle of 120x40", {120, 40}, 23, "\x1b[31H" + restore},
      {"a blank screen", {120, 40}, 0, "\x1b[1H" + restore},
      {"row 25 on the window's last row", {80, 25}, 25, "\x1b[25H\x1b[0m\n" + restore},
      {"row 24 in 80x24", {80, 24}, 24, "\x1b[24H\x1b[0m\n" + restore},
      {"too small: below the request", {79, 24}, 5, "\x1b[2H" + restore},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    h.term.resize(c.window.cols, c.window.rows);
    h.console.setColor(7, 0);
    h.console.locate(1, 1);
    h.console.put("top");
    if (c.lastRow) {
      h.console.locate(c.lastRow, 5);
      h.console.put("last");
    } else {
      h.console.clearScreen();
    }
    h.console.locate(5, 1);  // where the farewell leaves the console's cursor
    h.console.present();
    EXPECT_EQ(h.term.restoreBytes, c.tail) << "what a signal or a stop from outside sends";
    h.console.finish();
    EXPECT_TRUE(h.term.output.ends_with(c.tail)) << h.term.output.substr(h.term.output.size() - c.tail.size());
    EXPECT_EQ(h.term.restoreBytes, restore) << "what the terminal sends after the end moves the cursor no more";
  }

  // The move follows what the terminal shows, present by present.
  {
    Harness h;
    h.console.locate(3, 1);
    h.console.put("title");
    h.console.present();
    EXPECT_EQ(h.term.restoreBytes, "\x1b[4H" + restore);
    h.console.locate(20, 1);
    h.console.put("menu");
    EXPECT_EQ(h.term.restoreBytes, "\x1b[4H" + restore) << "not shown yet";
    h.console.present();
    EXPECT_EQ(h.term.restoreBytes, "\x1b[21H" + restore);
    h.console.clearScreen();
    h.console.present();
    EXPECT_EQ(h.term.restoreBytes, "\x1b[1H" + restore);
    h.term.resize(79, 25);
    h.console.present();
    EXPECT_EQ(h.term.restoreBytes, "\x1b[2H" + restore) << "below the request to enlarge";
  }

  Harness h;
  h.console.locate(10, 1);
  h.console.put("menu");
  h.console.locate(3, 1);
  h.term.type("\x1a");
  h.console.pause(Rest::p20);
  EXPECT_EQ(h.term.suspends, 1);
  const std::size_t at = h.term.output.rfind("\x1b[11H" + restore);
  ASSERT_NE(at, std::string::npos) << "below the menu before the stop";
  EXPECT_EQ(h.term.output.find("\x1b[11H"), at) << "once";
  EXPECT_NE(h.term.output.find("menu", at), std::string::npos) << "the screen redrawn after the resume";
}

// Hiding the cursor is sent once: not again where the terminal hid it at start or on a resume.
TEST(CursorVisibility, HiddenOnceWhereTheTerminalHidItItself) {
  const auto count = [](const std::string& bytes) {
    int n = 0;
    for (std::size_t at = bytes.find("\x1b[?25l"); at != std::string::npos; at = bytes.find("\x1b[?25l", at + 1)) ++n;
    return n;
  };
  for (const bool itself : {false, true}) {
    Harness h;
    if (itself) h.term.hideCursorItself();
    h.console.put("menu");
    h.console.present();
    EXPECT_EQ(count(h.term.output), itself ? 0 : 1) << itself;
    const std::size_t from = h.term.output.size();
    h.term.type("\x1a");
    h.console.pause(Rest::p20);
    ASSERT_EQ(h.term.suspends, 1);
    EXPECT_NE(h.term.output.find("menu", from), std::string::npos) << "redrawn after the resume";
    EXPECT_EQ(count(h.term.output.substr(from)), itself ? 0 : 1) << itself;
  }
}

}  // namespace
}  // namespace ruk::test
