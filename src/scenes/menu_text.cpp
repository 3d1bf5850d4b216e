#include "scenes/menu_text.hpp"

#include <array>

namespace ruk {

namespace {

struct MenuEntry {
  std::string_view text;
  int row;
  SceneId scene;
};

// The leading spaces centre the shorter texts under one another.
constexpr std::array<MenuEntry, kMenuEntries> kEntries = {{
    {"   ALOITA PELI", 12, SceneId::StartMatch},
    {"      IDEA", 13, SceneId::Idea},
    {"MUITA VeK:N PELEJ\x8E", 14, SceneId::ComingGames},
    {"10 VIIME VOITTAJAA", 15, SceneId::WinnersList},
    {"     LOPETA", 16, SceneId::Farewell},
}};

constexpr int kHeadingColumn = 25;
constexpr int kEntryColumn = 27;
constexpr int kTitleColor = 14;
constexpr int kHeadingColor = 12;
constexpr int kEntryColor = 4;
constexpr int kHighlightColor = 12;

bool validChoice(int menuChoice) { return menuChoice >= 1 && menuChoice <= kMenuEntries; }

}  // namespace

void drawMenuText(Console& console, int menuChoice) {
  console.setColor(kTitleColor);
  console.locate(9, kHeadingColumn);
  console.putLine("        R U K");
  console.setColor(kHeadingColor);
  console.locate(10, kHeadingColumn);
  console.putLine("       M E N U");
  console.setColor(kEntryColor);
  for (const MenuEntry& entry : kEntries) {
    console.locate(entry.row, kEntryColumn);
    console.putLine(entry.text);
  }
  if (!validChoice(menuChoice)) return;
  // The highlight is the chosen entry written again over its plain copy.
  const MenuEntry& chosen = kEntries[menuChoice - 1];
  console.setColor(kHighlightColor);
  console.locate(chosen.row, kEntryColumn);
  console.putLine(chosen.text);
}

Scene menuEntryScene(int menuChoice) {
  if (!validChoice(menuChoice)) return {SceneId::Menu};
  return {kEntries[menuChoice - 1].scene};
}

}  // namespace ruk
