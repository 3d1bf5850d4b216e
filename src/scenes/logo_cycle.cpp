#include "scenes/logo_cycle.hpp"

#include "base/hot_path.hpp"
#include "scenes/menu_text.hpp"
#include "scenes/texts.hpp"
#include "screen/color.hpp"

namespace ruk {

namespace {

using Slots = LogoColors;
using ColorTable = std::array<Slots, 12>;  // frames 1–12

// A band of grey, white, bright white, white and grey running down the three logo rows and the
// three signature lines.
constexpr ColorTable kStandardTable = {{
    {Black, Black, Black, Black, Black, Black},
    {Grey, Black, Black, Black, Black, Black},
    {White, Grey, Black, Black, Black, Black},
    {BrightWhite, White, Grey, Black, Black, Black},
    {White, BrightWhite, White, Grey, Black, Black},
    {Grey, White, BrightWhite, White, Grey, Black},
    {Black, Grey, White, BrightWhite, White, Grey},
    {Black, Black, Grey, White, BrightWhite, White},
    {Black, Black, Black, Grey, White, BrightWhite},
    {Black, Black, Black, Black, Grey, White},
    {Black, Black, Black, Black, Black, Grey},
    {Black, Black, Black, Black, Black, Black},
}};

// The title screen's own table: in frame 8 the year line is already grey.
constexpr ColorTable kTitleTable = [] {
  ColorTable table = kStandardTable;
  table[8 - 1][5] = Grey;
  return table;
}();

constexpr int kForward = 1;
constexpr int kBackward = 2;
constexpr int kFullTopFrame = 13;
constexpr int kListTopFrame = 9;
constexpr int kListLastColoredFrame = 8;
constexpr int kLogoSlots = 3;

struct FullLayout {
  int logoRow;
  int signatureRow;
  const ColorTable& table;
  bool menuText;
};

FullLayout fullLayout(LogoInstance instance) {
  switch (instance) {
    case LogoInstance::Title: return {10, 13, kTitleTable, false};
    case LogoInstance::Menu: return {1, 4, kStandardTable, true};
    case LogoInstance::Turn:
    case LogoInstance::Victory:
    case LogoInstance::List: break;
  }
  return {17, 20, kStandardTable, false};
}

constexpr int kListLogoRow = 5;

// Two separate tests, so a pass moves the frame by exactly one.
void step(LogoCycle& logo) {
  if (logo.animDirection == kForward) ++logo.animFrame;
  if (logo.animDirection == kBackward) --logo.animFrame;
}

void drawLogo(Console& console, const Slots& slots, int firstRow) {
  for (int i = 0; i < kLogoSlots; ++i) {
    console.setColor(slots[i]);
    console.locate(firstRow + i, kLogoColumn);
    console.putLine(texts::kLogoRows[i]);
  }
}

void drawSignature(Console& console, const Slots& slots, int firstRow) {
  for (int j = 0; j < 3; ++j) {
    console.setColor(slots[kLogoSlots + j]);
    console.locate(firstRow + j, kSignatureColumn);
    console.putLine(texts::kSignatureRows[j]);
  }
}

RUK_HOT void fullPass(Game& game, const FullLayout& layout) {
  LogoCycle& logo = game.logo;
  if (logo.animFrame == kFullTopFrame) {
    logo.animDirection = kBackward;
  } else if (logo.animFrame == 0) {
    logo.animDirection = kForward;
  } else {
    // A frame without a row keeps the colours of the last one.
    if (logo.animFrame >= 1 && logo.animFrame <= 12) logo.colorSlots = layout.table[logo.animFrame - 1];
    drawLogo(game.console, logo.colorSlots, layout.logoRow);
    drawSignature(game.console, logo.colorSlots, layout.signatureRow);
    if (layout.menuText) drawMenuText(game);
  }
  step(logo);
  game.console.pause(Rest::p20);
}

// Only the list's drawing passes rest, so its turns are followed straight by the next poll.
void listPass(Game& game) {
  LogoCycle& logo = game.logo;
  // The list can be entered counting up from above its top frame (the menu and victory
  // screens run to 13): that frame turns like the top one, so the cycle comes back down.
  const bool aboveTop = logo.animFrame > kListTopFrame && logo.animDirection == kForward;
  if (logo.animFrame == kListTopFrame || aboveTop) {
    logo.animDirection = kBackward;
  } else if (logo.animFrame == 0) {
    logo.animDirection = kForward;
  } else {
    if (logo.animFrame >= 1 && logo.animFrame <= kListLastColoredFrame) {
      const Slots& row = kStandardTable[logo.animFrame - 1];
      for (int s = 0; s < kLogoSlots; ++s) logo.colorSlots[s] = row[s];
    }
    drawLogo(game.console, logo.colorSlots, kListLogoRow);
    game.console.pause(Rest::p20);
  }
  step(logo);
}

}  // namespace

const LogoColors& logoColors(LogoInstance instance, int frame) {
  return (instance == LogoInstance::Title ? kTitleTable : kStandardTable)[frame - 1];
}

RUK_HOT void logoPass(Game& game, LogoInstance instance) {
  if (instance == LogoInstance::List) {
    listPass(game);
  } else {
    fullPass(game, fullLayout(instance));
  }
}

}  // namespace ruk
