/*
 * Draws the menu's text and maps a chosen entry to its scene. Both count entries from 1 and look
 * entry n up at index n - 1, so the texts and kEntryScenes must keep the same order. The choice is
 * read from game on each draw, so after a change it is enough to draw again.
 */
#include "scenes/menu_text.hpp"

#include <array>

#include "scenes/texts.hpp"
#include "screen/color.hpp"

namespace ruk {

namespace {

static_assert(texts::kMenuEntries.size() == kMenuEntries);

// Where entry 1–5 stands and where Enter on it leads.
constexpr int kFirstEntryRow = 12;
// A larger kMenuEntries needs its scene added here by hand: too few initializers still compile and
// leave zero-valued ids at the end.
constexpr std::array<SceneId, kMenuEntries> kEntryScenes = {
    SceneId::StartMatch, SceneId::Idea, SceneId::ComingGames, SceneId::WinnersList, SceneId::Farewell,
};

constexpr int kHeadingColumn = 25;
constexpr int kEntryColumn = 27;
constexpr Color kTitleColor = Color::Yellow;
constexpr Color kHeadingColor = Color::LightRed;
constexpr Color kEntryColor = Color::Red;
constexpr Color kHighlightColor = Color::LightRed;

bool validChoice(int menuChoice) { return menuChoice >= 1 && menuChoice <= kMenuEntries; }

}  // namespace

void drawMenuText(Game& game) {
  Console& console = game.console;
  const Language language = game.language;
  const int menuChoice = game.menuChoice;
  console.setColor(kTitleColor);
  console.locate(9, kHeadingColumn);
  console.putLine(texts::kMenuTitle.in(language));
  console.setColor(kHeadingColor);
  console.locate(10, kHeadingColumn);
  console.putLine(texts::kMenuHeading.in(language));
  console.setColor(kEntryColor);
  for (int entry = 1; entry <= kMenuEntries; ++entry) {
    console.locate(kFirstEntryRow + entry - 1, kEntryColumn);
    console.putLine(texts::kMenuEntries[entry - 1].in(language));
  }
  // A choice out of range leaves all the entries plain.
  if (!validChoice(menuChoice)) return;
  // The highlight is the chosen entry written again over its plain copy.
  console.setColor(kHighlightColor);
  // Entry 3 stands on row 12 + 3 - 1 = 14.
  console.locate(kFirstEntryRow + menuChoice - 1, kEntryColumn);
  console.putLine(texts::kMenuEntries[menuChoice - 1].in(language));
}

Scene menuEntryScene(int menuChoice) {
  if (!validChoice(menuChoice)) return {SceneId::Menu};
  return {kEntryScenes[menuChoice - 1]};
}

}  // namespace ruk
