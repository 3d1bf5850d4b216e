// Keys pressed by someone besides the terminal's player (the computer opponent): they come at
// their times on the clock, as if typed, and while they come the player's keys do not count.
#include <gtest/gtest.h>

#include "support/harness.hpp"

namespace ruk::test {
namespace {

const std::string kEsc = "\x1b";

TEST(Presses, EachComesAtItsTimeToEveryKindOfWait) {
  Harness h;
  h.console.press({{300ms, "K"}, {500ms, "O"}, {1900ms, "\r"}});
  EXPECT_EQ(h.console.readKey(), "") << "not before its time";
  EXPECT_EQ(h.console.waitKey(), "K");
  EXPECT_EQ(h.clock.now(), 300ms) << "the wait wakes for it, at its time";
  h.console.pause(Rest(2));  // 1.03 s
  EXPECT_EQ(h.console.readKey(), "O") << "made during the rest, kept for the read after it";
  EXPECT_EQ(h.console.readKey(), "");
  EXPECT_FALSE(h.console.idleUntil(1800ms)) << "a press is no input that cuts an idle wait short";
  EXPECT_EQ(h.clock.now(), 1800ms);
  EXPECT_EQ(h.console.waitKey(), "\r");
  EXPECT_EQ(h.clock.now(), 1900ms);
}

TEST(Presses, ThePlayersKeysAreDroppedUntilTheLastIsReadButThoseAllowed) {
  Harness h;
  h.term.type("3x");  // typed ahead of the presses: meant for the player's own screen
  h.console.pause(Rest::p20);
  h.term.typeAt(200ms, "5");
  h.term.typeAt(300ms, kEsc);
  h.term.typeAt(1200ms, "4");  // after the press came, before it is read
  h.term.typeAt(3s, "2");      // once it has been read
  h.console.press({{1s, "1"}}, {kEsc});
  EXPECT_EQ(h.console.waitKey(), kEsc) << "the one key the player may press meanwhile";
  h.console.pause(Rest(1));  // 1.2 s
  EXPECT_EQ(h.console.readKey(), "1");
  EXPECT_EQ(h.console.readKey(), "") << "the player's 4 came while the press waited to be read";
  EXPECT_EQ(h.console.waitKey(), "2") << "the player's keys count again";
}

TEST(Presses, StoppedOnesNeverCome) {
  Harness h;
  h.console.press({{100ms, "a"}, {5s, "b"}});
  h.console.pause(Rest(2));
  h.console.stopPresses();
  h.term.typeAt(6s, "z");
  EXPECT_EQ(h.console.waitKey(), "z") << "neither the waiting press nor the later one";
  EXPECT_EQ(h.clock.now(), 6s);
}

TEST(Presses, TheyWaitWhileTheScreenDoesNotFitAndGoOnAtTheirPace) {
  Harness h;
  h.term.resize(70, 20);
  h.console.press({{100ms, "a"}, {300ms, "b"}});
  h.term.at(2s, [&] { h.term.resize(80, 25); });
  h.term.typeAt(2s, "");  // the window's change wakes the wait
  EXPECT_EQ(h.console.waitKey(), "a");
  EXPECT_EQ(h.clock.now(), 2s) << "made once the screen shows";
  EXPECT_EQ(h.console.waitKey(), "b");
  EXPECT_EQ(h.clock.now(), 2200ms) << "the gap between them kept";
}

}  // namespace
}  // namespace ruk::test
