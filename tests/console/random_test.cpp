#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>

#include "console/console.hpp"
#include "console/random.hpp"

namespace ruk {
namespace {

TEST(Random, SequenceFromTheStartState) {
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

// The dissolve's cell formulas with the timer value held at 36000.0.
TEST(Random, ReseedingEveryPassWithOneTimerValueRepeatsAfter128Passes) {
  const int expected[][2] = {{1, 20}, {17, 56}, {22, 5}, {1, 12}, {21, 46},
                             {15, 57}, {21, 62}, {14, 30}, {12, 39}, {13, 58}};
  Random random;
  std::set<int> cells;
  for (int pass = 1; pass <= 15000; ++pass) {
    random.randomize(36000.0);
    const int row = static_cast<int>(std::floor(double(random.rnd()) * 23)) + 1;
    const int col = static_cast<int>(std::floor(double(random.rnd()) * 80)) + 1;
    if (pass <= 10) {
      EXPECT_EQ(row, expected[pass - 1][0]) << pass;
      EXPECT_EQ(col, expected[pass - 1][1]) << pass;
    }
    cells.insert(row * 100 + col);
  }
  EXPECT_EQ(cells.size(), 128u);
}

TEST(Rest, TicksAndLengths) {
  EXPECT_EQ(pauseTicks(20), 60);
  EXPECT_EQ(pauseTicks(30), 39);
  EXPECT_NEAR(std::chrono::duration<double>(pauseDuration(20)).count(), 0.103, 0.0005);
  EXPECT_NEAR(std::chrono::duration<double>(pauseDuration(30)).count(), 0.067, 0.0005);
}

TEST(Timer, ShowsWholeTicksAboutEighteenTimesASecond) {
  constexpr double kTick = 65536.0 / 1193180.0;
  for (double t : {0.0, 0.05, 36000.0, 43200.5, 86399.99}) {
    const double shown = timerFromSeconds(t);
    EXPECT_LE(shown, t + 0.004) << t;  // single precision near a day's end
    EXPECT_GT(shown, t - kTick - 0.004) << t;
  }
  std::set<float> values;
  for (int ms = 0; ms < 1000; ++ms) values.insert(timerFromSeconds(1000.0 + ms / 1000.0));
  EXPECT_GE(values.size(), 18u);
  EXPECT_LE(values.size(), 19u);
}

}  // namespace
}  // namespace ruk
