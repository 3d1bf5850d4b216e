/*
 * Checks the logo animation pass by pass: first the colour table, then how logoPass draws a frame,
 * steps the counter, turns at the ends and rests. The state lives in h.game.logo as a frame, a
 * direction (1 counts up, 2 down) and six colour slots, and it carries over from pass to pass and
 * from scene to scene. The title, menu, turn and victory instances draw all six slots, turn at 13
 * and 0 and rest on every pass. The list draws three slots, turns at 9 and 0 and rests only when
 * it draws.
 */
#include "scenes/logo_cycle.hpp"

#include <array>
#include <vector>

#include "scenes/scene_checks.hpp"

namespace ruk::test {
namespace {

using Slots = std::array<int, 6>;

// The rule the table follows: the band 8, 7, 15, 7, 8 running down logo rows 1–3 and signature
// lines 1–3, so frame f gives slot s the band's element f − 2 − s, black outside it.
Slots bandRule(int frame) {
  // Worked for frame 3: slot 0 takes element 1, which is 7, slot 1 takes element 0, which is 8,
  // and slot 2 would need element −1, so it and the slots below are black. Frames 1 and 12 come
  // out wholly black, with the band just above or just past the six slots.
  constexpr int kBand[5] = {8, 7, 15, 7, 8};
  Slots slots{};
  for (int s = 0; s < 6; ++s) {
    const int k = frame - 2 - s;
    slots[s] = k >= 0 && k < 5 ? kBand[k] : 0;
  }
  return slots;
}

TEST(LogoCycle, TheColourTableIsTheBandRunningDown) {
  for (int frame = 1; frame <= 12; ++frame) {
    SCOPED_TRACE(frame);
    EXPECT_EQ(logoColors(LogoInstance::Menu, frame), bandRule(frame));
    Slots title = bandRule(frame);
    // The band gives slot 5 element 1 here, which is 7; this is the one entry where the title's
    // table departs from the rule.
    if (frame == 8) title[5] = 8;  // the title's year line is grey a frame early
    EXPECT_EQ(logoColors(LogoInstance::Title, frame), title);
  }
}

// The two rows are where each block of three lines starts; titleTable marks the instance whose
// frame 8 differs.
struct FullInstance {
  LogoInstance instance;
  const char* name;
  int logoRow;
  int signatureRow;
  bool titleTable;
};

constexpr FullInstance kFullInstances[] = {
    {LogoInstance::Title, "title", 10, 13, true},
    {LogoInstance::Menu, "menu", 1, 4, false},
    {LogoInstance::Turn, "turn", 17, 20, false},
    {LogoInstance::Victory, "victory", 17, 20, false},
};

// Taken from the table under test, which is enough here: the test above holds that table to the
// band rule, so the drawing tests only need to show that logoPass uses it.
Slots expectedSlots(const FullInstance& inst, int frame) { return logoColors(inst.instance, frame); }

// Slots 0 to 2 colour the logo rows and slots 3 to 5 the signature lines. A slot of 0 still
// expects the text in its cells, drawn in black.
void expectDrawn(const Harness& h, const FullInstance& inst, const Slots& slots) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(textAt(h, inst.logoRow + i, 30, kLogoText[i], slots[i]));
    EXPECT_TRUE(textAt(h, inst.signatureRow + i, 28, kSignatureText[i], slots[3 + i]));
  }
}

TEST(LogoCycle, FullInstancesDrawTheirFrameOfTheTableStepAndRest) {
  for (const FullInstance& inst : kFullInstances) {
    for (int direction : {1, 2}) {
      for (int frame = 1; frame <= 12; ++frame) {
        SCOPED_TRACE(::testing::Message() << inst.name << " frame " << frame << " direction " << direction);
        Harness h;
        h.game.logo = {frame, direction, {}};
        logoPass(h.game, inst.instance);
        const Slots slots = expectedSlots(inst, frame);
        expectDrawn(h, inst, slots);
        EXPECT_EQ(h.game.logo.colorSlots, slots);
        // Stepping may leave the table: 12 counting up gives 13 and 1 counting down gives 0. The
        // direction stays as it was, since the turn belongs to the next pass.
        EXPECT_EQ(h.game.logo.animFrame, direction == 1 ? frame + 1 : frame - 1);
        EXPECT_EQ(h.game.logo.animDirection, direction);
        EXPECT_EQ(h.clock.now(), kPass);
        // The menu ends on its highlight; the others on the last slot's colour.
        EXPECT_EQ(h.console.screen().fg(), inst.instance == LogoInstance::Menu ? 12 : slots[5]);
      }
    }
  }
}

TEST(LogoCycle, OnlyTheTitleShowsTheYearGreyInFrame8) {
  for (const FullInstance& inst : kFullInstances) {
    SCOPED_TRACE(inst.name);
    Harness h;
    h.game.logo.animFrame = 8;
    logoPass(h.game, inst.instance);
    EXPECT_TRUE(textAt(h, inst.signatureRow + 2, 28, "     1998", inst.titleTable ? 8 : 7));
    EXPECT_TRUE(textAt(h, inst.signatureRow + 1, 28, "  PRODUCTIONS", 15));
  }
}

TEST(LogoCycle, FullInstancesTurnAt13And0WithoutDrawingButRest) {
  struct Case {
    int frame, direction, nextFrame, nextDirection;
  };
  // The frame alone decides the turn. At 13 the pass goes to 12 counting down even if the
  // direction was down already, and 0 goes to 1 counting up in the same way.
  constexpr Case kCases[] = {{13, 1, 12, 2}, {13, 2, 12, 2}, {0, 2, 1, 1}, {0, 1, 1, 1}};
  for (const FullInstance& inst : kFullInstances) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(::testing::Message() << inst.name << " frame " << c.frame << " direction " << c.direction);
      Harness h;
      // Marker values: with distinct slots and text colour 5 set beforehand, a turning pass that
      // touched either would show.
      h.game.logo = {c.frame, c.direction, {1, 2, 3, 4, 5, 6}};
      h.console.setColor(5);
      logoPass(h.game, inst.instance);
      EXPECT_TRUE(rowsBlank(h, 1, 25));
      EXPECT_EQ(h.game.logo.animFrame, c.nextFrame);
      EXPECT_EQ(h.game.logo.animDirection, c.nextDirection);
      EXPECT_EQ(h.game.logo.colorSlots, (Slots{1, 2, 3, 4, 5, 6}));
      EXPECT_EQ(h.console.screen().fg(), 5);
      EXPECT_EQ(h.clock.now(), kPass);
    }
  }
}

TEST(LogoCycle, FullCycleRunsUpToTheTopAndBackIn26Passes) {
  // 13 passes see frames 1 to 13 and 13 more see 12 to 0. The last one turns at 0, which brings
  // back frame 1 counting up, the state a new harness starts with.
  std::vector<int> expected;
  for (int f = 1; f <= 13; ++f) expected.push_back(f);
  for (int f = 12; f >= 0; --f) expected.push_back(f);
  Harness h;
  std::vector<int> seen;
  for (int pass = 0; pass < 26; ++pass) {
    seen.push_back(h.game.logo.animFrame);
    logoPass(h.game, LogoInstance::Turn);
  }
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(h.game.logo.animFrame, 1);
  EXPECT_EQ(h.game.logo.animDirection, 1);
}

// The list: logo only, rows 5–7, top frame 9, and only its drawing passes rest.
constexpr int kListRow = 5;
// The last three are not colours of the band, so a list pass that wrote to the signature slots
// would be noticed.
constexpr Slots kLeftOver = {15, 7, 8, 3, 4, 5};  // colours a scene before left in the slots

void expectListLogo(const Harness& h, int c0, int c1, int c2) {
  EXPECT_TRUE(textAt(h, kListRow, 30, kLogoText[0], c0));
  EXPECT_TRUE(textAt(h, kListRow + 1, 30, kLogoText[1], c1));
  EXPECT_TRUE(textAt(h, kListRow + 2, 30, kLogoText[2], c2));
}

TEST(LogoCycle, ListDrawsFrames1To8FromTheLogoSlotsOnly) {
  for (int direction : {1, 2}) {
    for (int frame = 1; frame <= 8; ++frame) {
      SCOPED_TRACE(::testing::Message() << "frame " << frame << " direction " << direction);
      Harness h;
      h.game.logo = {frame, direction, kLeftOver};
      logoPass(h.game, LogoInstance::List);
      const Slots& row = logoColors(LogoInstance::List, frame);
      expectListLogo(h, row[0], row[1], row[2]);
      EXPECT_TRUE(rowsBlank(h, 8, 25));
      // Only the first three slots are replaced; 3, 4 and 5 must survive from kLeftOver.
      EXPECT_EQ(h.game.logo.colorSlots, (Slots{row[0], row[1], row[2], 3, 4, 5}));
      EXPECT_EQ(h.game.logo.animFrame, direction == 1 ? frame + 1 : frame - 1);
      EXPECT_EQ(h.clock.now(), kPass);
    }
  }
}

TEST(LogoCycle, ListTurnsWithoutDrawingOrResting) {
  struct Case {
    int frame, direction, nextFrame, nextDirection;
  };
  // Above its top frame counting up (the menu runs to 13) it turns as at 9 and counts back.
  constexpr Case kCases[] = {{9, 1, 8, 2}, {9, 2, 8, 2}, {0, 2, 1, 1},  {0, 1, 1, 1},
                             {10, 1, 9, 2}, {11, 1, 10, 2}, {13, 1, 12, 2}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "frame " << c.frame << " direction " << c.direction);
    Harness h;
    h.game.logo = {c.frame, c.direction, kLeftOver};
    logoPass(h.game, LogoInstance::List);
    EXPECT_TRUE(rowsBlank(h, 1, 25));
    EXPECT_EQ(h.game.logo.animFrame, c.nextFrame);
    EXPECT_EQ(h.game.logo.animDirection, c.nextDirection);
    EXPECT_EQ(h.game.logo.colorSlots, kLeftOver);
    // Unlike the full instances, the list spends no time on a turning pass.
    EXPECT_EQ(h.clock.now(), Duration::zero());
  }
}

TEST(LogoCycle, ListEnteredAbove9CountingDownDrawsLeftOverColoursThenRejoins) {
  Harness h;
  // Frames 12 to 10 counting down neither turn nor load colours from the table, so the list draws
  // and rests with whatever the slots hold, here 15, 7, 8.
  h.game.logo = {12, 2, kLeftOver};
  for (int frame = 12; frame >= 10; --frame) {
    SCOPED_TRACE(frame);
    logoPass(h.game, LogoInstance::List);
    expectListLogo(h, 15, 7, 8);
    EXPECT_EQ(h.game.logo.animFrame, frame - 1);
  }
  EXPECT_EQ(h.clock.now(), kPass * 3);
  logoPass(h.game, LogoInstance::List);  // 9: turns, no rest
  EXPECT_EQ(h.clock.now(), kPass * 3);
  logoPass(h.game, LogoInstance::List);  // 8
  // Frame 8 is the first to load the table again: the band has left the two upper rows and its
  // last 8 stands on the third.
  expectListLogo(h, 0, 0, 8);
  EXPECT_EQ(h.game.logo.animFrame, 7);
}

TEST(LogoCycle, ListEnteredAbove9CountingUpComesBackIntoTheTable) {
  Harness h;
  h.game.logo = {12, 1, kLeftOver};
  std::vector<int> seen;
  for (int pass = 0; pass < 6; ++pass) {
    seen.push_back(h.game.logo.animFrame);
    logoPass(h.game, LogoInstance::List);
  }
  // 12 turns; 11 and 10 draw with the colours left over; 9 turns again; 8 and 7 from the table.
  EXPECT_EQ(seen, (std::vector<int>{12, 11, 10, 9, 8, 7}));
  EXPECT_EQ(h.game.logo.animFrame, 6);
  EXPECT_EQ(h.game.logo.animDirection, 2);
  expectListLogo(h, 0, 8, 7);
  // Six passes but four rests, because the turns at 12 and 9 take no time.
  EXPECT_EQ(h.clock.now(), kPass * 4);
}

TEST(LogoCycle, ListCycleTakes18PassesOf16Rests) {
  Harness h;
  std::vector<int> seen;
  for (int pass = 0; pass < 18; ++pass) {
    seen.push_back(h.game.logo.animFrame);
    logoPass(h.game, LogoInstance::List);
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
  EXPECT_EQ(h.game.logo.animFrame, 1);
  // Frames 1 to 8 are drawn on the way up and again on the way down, which makes 16 rests; the
  // turns at 9 and 0 add none.
  EXPECT_EQ(h.clock.now(), kPass * 16);
}

}  // namespace
}  // namespace ruk::test
