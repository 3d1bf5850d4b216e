#include "scenes/farewell.hpp"

#include <string>

#include "scenes/scene_checks.hpp"
#include "scenes/scenes.hpp"

namespace ruk::test {
namespace {

// Reseeding from the clock and one draw; the values were computed from the generator's formulas.
TEST(FarewellRoll, DrawsFromTheReseededGenerator) {
  struct Case {
    std::uint32_t state;
    float clock;
    int roll;
  };
  constexpr Case kCases[] = {{327680, 36000.0f, 1}, {327680, 0.0f, 8}, {99, 50000.0f, 9}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.state << " at " << c.clock);
    Random random;
    random.setState(c.state);
    EXPECT_EQ(drawFarewellRoll(random, c.clock), c.roll);
  }
}

TEST(FarewellRoll, EveryTenthOfTheRangeHasItsLine) {
  constexpr float kStep = 1.0f / 16777216.0f;  // the generator's resolution
  struct Case {
    float r;
    int roll;
  };
  const Case kCases[] = {
      {0.0f, 1}, {0.1f - kStep, 1}, {0.1f, 2}, {0.5f, 6}, {0.75f, 8}, {0.9f + kStep, 10}, {1.0f - kStep, 10},
  };
  for (const Case& c : kCases) EXPECT_EQ(farewellRollFor(c.r), c.roll) << c.r;
}

// The line of `roll` as the player sees it.
std::string lineOf(int roll) { return cp437ToUtf8(farewellLine(roll).fi); }

// With the clock held at midnight every reseed gives 0.0, so only the generator's low eight
// bits carry through the dissolve's 15000 passes; these start states give each roll (computed
// from the formulas).
constexpr std::uint32_t kStartStateFor[10] = {11, 3, 2, 17, 9, 1, 20, 8, 0, 26};

void runFarewell(Harness& h, int roll) {
  h.clock.frozen = true;
  h.clock.midnightOffset = 0.0;
  h.console.random().setState(kStartStateFor[roll - 1]);
  ASSERT_EQ(h.run({SceneId::Farewell}), 0);
}

TEST(FarewellScreen, LeavesItsLinesScrolledUpWithTheCursorOnTheFarewell) {
  Harness h;
  h.console.putLine("left over");
  runFarewell(h, 3);
  EXPECT_TRUE(rowsBlank(h, 1, 2));
  EXPECT_TRUE(textAt(h, 3, 5, "LUE TEKSTITIEDOSTO! SIITÄ SAAT HYÖDYLLISTÄ LISÄINFOA!", 13));
  EXPECT_EQ(h.row(3), "    LUE TEKSTITIEDOSTO! SIITÄ SAAT HYÖDYLLISTÄ LISÄINFOA!");
  EXPECT_TRUE(rowsBlank(h, 4, 4));
  EXPECT_EQ(h.row(5), "    Käy zekkaamassa kotisivumme: http://www.vettola-studios.example/");
  EXPECT_TRUE(textAt(h, 5, 5, lineOf(3), 12));
  EXPECT_TRUE(rowsBlank(h, 6, 22));
  EXPECT_EQ(h.row(23), std::string(17, ' ') + "PELAA MYÖS MUITA VeK:N PELEJÄ!!!");
  EXPECT_TRUE(textAt(h, 23, 5, "             PELAA MYÖS MUITA VeK:N PELEJÄ!!!", 27));  // 11, blinking
  EXPECT_TRUE(rowsBlank(h, 24, 25));
  EXPECT_EQ(h.console.screen().row(), 5);
  EXPECT_EQ(h.console.screen().col(), 1);
  EXPECT_EQ(h.console.screen().fg(), 7);
  EXPECT_EQ(h.console.screen().bg(), 0);
}

TEST(FarewellScreen, EachRollShowsItsLine) {
  for (int roll = 1; roll <= 10; ++roll) {
    SCOPED_TRACE(roll);
    Harness h;
    runFarewell(h, roll);
    const std::string line = lineOf(roll);
    EXPECT_EQ(h.row(5), line.empty() ? "" : "    " + line);
    EXPECT_TRUE(textAt(h, 5, 5, line, 12));
    EXPECT_TRUE(rowsBlank(h, 6, 22));
  }
}

// The roll is drawn from the clock as it stands after the dissolve, not as the scene began.
// Start state 80 comes through the dissolve with low bits 0. Reseeded at 10:00:00 (the timer
// reads 35999.98 then) that gives roll 3; at midnight, where the scene began, roll 8 (computed
// from the formulas).
TEST(FarewellScreen, ReseedsFromTheClockAfterTheDissolve) {
  Harness h;
  h.clock.frozen = true;
  h.clock.midnightOffset = 0.0;
  h.console.random().setState(80);
  h.term.at(Duration::zero(), [&] { h.clock.midnightOffset = 36000.0; });  // during the dissolve's first wait
  ASSERT_EQ(h.run({SceneId::Farewell}), 0);
  EXPECT_EQ(h.row(5), "    " + lineOf(3));
}

}  // namespace
}  // namespace ruk::test
