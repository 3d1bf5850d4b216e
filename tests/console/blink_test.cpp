// Blink drawn by the game: every blinking cell shown and hidden together on the console's
// clock, while every kind of wait goes on as it would without it; and the screens that blink.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/board.hpp"
#include "scenes/scenes.hpp"
#include "support/ansi_interpreter.hpp"
#include "support/harness.hpp"
#include "support/winners_dir.hpp"

namespace ruk::test {
namespace {

using std::chrono::milliseconds;

// Reads the terminal's output so far and tells which phase it shows the model in; fails the
// test when it is neither: blinking cells out of step, or a steady cell wrong.
class Watcher {
 public:
  explicit Watcher(Harness& h) : h_(h), term_(xtermProfile()) {}

  std::optional<BlinkPhase> phase() {
    term_.feed(std::string_view(h_.term.output).substr(fed_));
    fed_ = h_.term.output.size();
    for (BlinkPhase p : {BlinkPhase::Shown, BlinkPhase::Hidden}) {
      if (term_.firstDifference(h_.console.screen(), p).empty()) return p;
    }
    ADD_FAILURE() << "at " << std::chrono::duration<double>(h_.clock.now()).count()
                  << " s the terminal shows: " << term_.firstDifference(h_.console.screen(), BlinkPhase::Shown);
    return std::nullopt;
  }
  const AnsiInterpreter& terminal() const { return term_; }

 private:
  Harness& h_;
  AnsiInterpreter term_;
  std::size_t fed_ = 0;
};

TEST(Blink, ShownAndHiddenEveryHalfSecondThroughKeyWaitsAndRestsWithNoKeyDelayed) {
  Harness h;
  Watcher w(h);
  h.console.setColor(14 + 16, 1);
  h.console.locate(3, 5);
  h.console.put("BLINK");
  h.console.setColor(7, 0);
  h.console.put(" steady");
  std::vector<std::pair<Duration, BlinkPhase>> seen;
  auto sample = [&](int ms) {
    h.term.at(milliseconds(ms), [&, ms] {
      if (auto p = w.phase()) seen.emplace_back(milliseconds(ms), *p);
    });
  };
  // Keys at a toggle, just after one, and two in one read; the last during the rests, which
  // run from 0.51 s. Samples just after the toggles that come during a rest show they are
  // not held back to its end. The script runs in the order it is written.
  sample(125);
  sample(375);
  h.term.typeAt(milliseconds(500), "a");
  h.term.typeAt(milliseconds(510), "bc");
  sample(625);
  sample(875);
  sample(1010);
  h.term.typeAt(milliseconds(1300), "d");
  sample(1375);
  sample(1510);
  EXPECT_EQ(h.console.waitKey(), "a");
  EXPECT_EQ(h.clock.now(), milliseconds(500)) << "a toggle at the same moment does not delay the key";
  EXPECT_EQ(h.console.waitKey(), "b");
  EXPECT_EQ(h.clock.now(), milliseconds(510));
  EXPECT_EQ(h.console.waitKey(), "c");
  const Duration restsUntil = milliseconds(1500);
  while (h.clock.now() < restsUntil) h.console.pause(Rest::p20);
  EXPECT_EQ(h.console.readKey(), "d") << "typed during a rest, kept for the next read";
  EXPECT_EQ(h.console.readKey(), "");
  h.term.horizon = milliseconds(1600);
  EXPECT_THROW(h.console.waitKey(), ScriptEnded);

  const std::vector<std::pair<Duration, BlinkPhase>> want = {
      {milliseconds(125), BlinkPhase::Shown},  {milliseconds(375), BlinkPhase::Shown},
      {milliseconds(625), BlinkPhase::Hidden}, {milliseconds(875), BlinkPhase::Hidden},
      {milliseconds(1010), BlinkPhase::Shown}, {milliseconds(1375), BlinkPhase::Shown},
      {milliseconds(1510), BlinkPhase::Hidden},
  };
  EXPECT_EQ(seen, want);
  // One write a toggle, and none for the keys and the rests between.
  EXPECT_EQ(h.term.writes, 4) << "the first screen and the toggles at 0.5, 1.0 and 1.5 s";
  EXPECT_EQ(h.term.output.find("\x1b[5m"), std::string::npos) << "the terminal's own blink is not used";
}

TEST(Blink, AScreenWithNothingBlinkingNeverWakes) {
  Harness h;
  h.console.setColor(14, 1);
  h.console.put("steady");
  h.term.typeAt(std::chrono::seconds(60), "k");
  EXPECT_EQ(h.console.waitKey(), "k");
  EXPECT_EQ(h.term.reads, 1) << "one wait, woken only by the key";
  EXPECT_EQ(h.term.writes, 1);
}

TEST(Blink, TheScreenLeftAtTheEndBlinksByTheTerminal) {
  Harness h;
  h.console.setColor(11 + 16);
  h.console.locate(23, 18);
  h.console.put("PELAA");
  h.console.present();
  h.clock.advance(milliseconds(700));  // in the hidden phase when the program ends
  h.console.finish();
  AnsiInterpreter term(xtermProfile());
  term.feed(h.term.output);
  EXPECT_EQ(term.firstDifference(h.console.screen(), BlinkPhase::ByTerminal), "");
  EXPECT_TRUE(term.at(23, 18).blink);
}

TEST(Blink, AStopLeavesEveryBlinkingCellShownAndTheBlinkGoesOnAfterTheResume) {
  for (const bool fromOutside : {false, true}) {
    Harness h;
    Watcher w(h);
    h.console.setColor(14 + 16, 1);
    h.console.locate(3, 5);
    h.console.put("BLINK");
    h.term.at(milliseconds(600), [&] { ASSERT_EQ(w.phase(), BlinkPhase::Hidden); });
    if (fromOutside) {
      h.term.at(milliseconds(700), [&] { h.term.requestStop(); });
    } else {
      h.term.typeAt(milliseconds(700), "\x1a");
    }
    std::vector<BlinkPhase> after;
    for (int ms : {800, 1100, 1600}) {
      h.term.at(milliseconds(ms), [&] { after.push_back(w.phase().value_or(BlinkPhase::ByTerminal)); });
    }
    while (h.clock.now() < milliseconds(1700)) h.console.pause(Rest::p20);

    ASSERT_EQ(h.term.stoppedAt.size(), 1u) << fromOutside;
    AnsiInterpreter stopped(xtermProfile());
    stopped.feed(std::string_view(h.term.output).substr(0, h.term.stoppedAt[0]));
    EXPECT_EQ(stopped.firstDifference(h.console.screen(), BlinkPhase::Shown), "")
        << "the screen that stays while stopped, " << (fromOutside ? "SIGTSTP" : "Ctrl+Z");
    // Resumed at once here: the phases run on from where they were.
    EXPECT_EQ(after, (std::vector{BlinkPhase::Hidden, BlinkPhase::Shown, BlinkPhase::Hidden})) << fromOutside;
  }
}

// ---- The screens that blink ----

// The phase seen every 50 ms from `from` to `to` while the scene waits; the run ends at `to`.
std::shared_ptr<std::vector<BlinkPhase>> samplePhases(Harness& h, Watcher& w, Duration from, Duration to) {
  auto phases = std::make_shared<std::vector<BlinkPhase>>();
  for (Duration t = from; t <= to; t += milliseconds(50)) {
    h.term.at(t, [&w, phases] {
      if (auto p = w.phase()) phases->push_back(*p);
    });
  }
  h.term.horizon = to + milliseconds(10);
  return phases;
}

// Shown first, then hidden and shown in turn, each for half a second (ten samples).
void expectBlinking(const std::vector<BlinkPhase>& phases) {
  ASSERT_FALSE(phases.empty());
  EXPECT_EQ(phases.front(), BlinkPhase::Shown);
  std::vector<int> runs{1};
  for (std::size_t i = 1; i < phases.size(); ++i) {
    if (phases[i] == phases[i - 1]) {
      ++runs.back();
    } else {
      runs.push_back(1);
    }
  }
  ASSERT_GE(runs.size(), 4u) << "it blinks";
  for (std::size_t i = 1; i + 1 < runs.size(); ++i) EXPECT_EQ(runs[i], 10) << "phase " << i;
}

TEST(BlinkingScreens, TheChosenRowOfTheTakeDialog) {
  Harness h;
  Watcher w(h);
  h.game.match.blocks.fill(kStanding);
  const auto phases = samplePhases(h, w, milliseconds(25), milliseconds(2525));
  EXPECT_EQ(h.runOne({SceneId::TakeFromRow, 5}), std::nullopt);
  expectBlinking(*phases);
}

TEST(BlinkingScreens, CongratulationsOnTheVictoryScreen) {
  Harness h;
  Watcher w(h);
  h.game.match.player1Name = "Anna";
  h.game.match.player2Name = "Pekka";
  h.game.match.currentName = "Pekka";
  const auto phases = samplePhases(h, w, milliseconds(1025), milliseconds(3525));
  EXPECT_EQ(h.runOne({SceneId::Victory}), std::nullopt);
  expectBlinking(*phases);
}

TEST(BlinkingScreens, TheNewestWinnerOnTheList) {
  WinnersDir dir;
  dir.write(kKnownTen);
  Harness h;
  Watcher w(h);
  h.game.winnersPath = dir.path();
  h.game.highlightNewest = true;
  const auto phases = samplePhases(h, w, milliseconds(1025), milliseconds(3525));
  EXPECT_EQ(h.runOne({SceneId::WinnersList}), std::nullopt);
  expectBlinking(*phases);
}

// The program is gone once the farewell stands: its line blinks by the terminal's attribute.
TEST(BlinkingScreens, TheFarewellLineByTheTerminal) {
  Harness h;
  ASSERT_EQ(h.run({SceneId::Farewell}), 0);
  AnsiInterpreter term(xtermProfile());
  term.feed(h.term.output);
  EXPECT_EQ(term.firstDifference(h.console.screen(), BlinkPhase::ByTerminal), "");
  EXPECT_EQ(h.cell(23, 18).fg, 11 + 16);
  EXPECT_TRUE(term.at(23, 18).blink);
  EXPECT_FALSE(term.at(5, 5).blink);
}

}  // namespace
}  // namespace ruk::test
