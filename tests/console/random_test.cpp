/*
 * Pins the arithmetic behind random numbers, pauses and the timer to fixed expected values,
 * calling the functions directly with no terminal or real clock.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "console/console.hpp"
#include "console/random.hpp"

namespace ruk {
namespace {

TEST(Random, SequenceFromTheStartState) {
  // A 24-bit state fits a float exactly and dividing by 2^24 only shifts the exponent, so exact
  // comparison works; 11837123 gives about 0.7055.
  const std::uint32_t expected[] = {11837123, 8949370, 9722709, 4858052, 5065847, 12997982, 235177, 12762824};
  Random random;
  EXPECT_EQ(random.state(), 327680u);
  for (std::uint32_t state : expected) {
    const float r = random.rnd();
    EXPECT_EQ(random.state(), state);
    EXPECT_EQ(r, static_cast<float>(state) / 16777216.0f);
  }
}

TEST(Random, RandomizeKeepsTheLowByteAndTakesTheRestFromTheNumber) {
  struct Case {
    std::uint32_t before;
    double x;
    std::uint32_t after;
    std::uint32_t nextState;
  };
  // As doubles, 1.0 begins with the 16-bit words 3FF0 and 0000, 36000.0 with 40E1 and 9400. The
  // XOR of each pair, 3FF0 and D4E1, lands above the low byte: 3FF0 times 256 is 4190208.
  const Case cases[] = {
      {327680, 0.0, 0, 12820163},
      {327680, 1.0, 4190208, 12832451},
      {327680, 36000.0, 13951232, 588739},
      {12345678, 43200.5, 5829966, 16217817},
      {11259375, 86399.953125, 5704431, 14219766},
      {255, 0.054931640625, 2075903, 5985222},
  };
  for (const Case& c : cases) {
    Random random;
    random.setState(c.before);
    random.randomize(c.x);
    EXPECT_EQ(random.state(), c.after) << c.x;
    random.rnd();
    EXPECT_EQ(random.state(), c.nextState) << c.x;
  }
}

TEST(Rest, TicksAndLengths) {
  EXPECT_EQ(pauseTicks(20), 60);
  EXPECT_EQ(pauseTicks(30), 39);
  EXPECT_NEAR(std::chrono::duration<double>(pauseDuration(20)).count(), 0.103, 0.0005);
  EXPECT_NEAR(std::chrono::duration<double>(pauseDuration(30)).count(), 0.067, 0.0005);
}

// The timer shows the start of the current tick (65536/1193180 s) in whole hundredths.
TEST(Timer, ShowsHundredthsOfTheTickAboutEighteenTimesASecond) {
  struct Case {
    double seconds;
    float shown;
  };
  // Hundredths are cut, not rounded: at 0.11 s the current tick began at 0.1099 s, shown as 0.10.
  const Case cases[] = {
      {0.0, 0.0f},          {0.05, 0.0f},           {0.06, 0.05f},          {0.11, 0.10f},
      {36000.0, 35999.98f}, {43200.5, 43200.49f},   {86399.99, 86399.94f},
  };
  for (const Case& c : cases) EXPECT_EQ(timerFromSeconds(c.seconds), c.shown) << c.seconds;
  std::set<float> values;
  // Ticks lie over five hundredths apart, so no two share a value and the set's size counts ticks.
  for (int ms = 0; ms < 1000; ++ms) values.insert(timerFromSeconds(1000.0 + ms / 1000.0));
  EXPECT_GE(values.size(), 18u);
  EXPECT_LE(values.size(), 19u);
}

}  // namespace
}  // namespace ruk
