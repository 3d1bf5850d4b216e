#pragma once
// The program-wide state and the scene value the scene loop runs on.

#include <array>
#include <string>

#include "console/console.hpp"

namespace ruk {

struct LogoCycle {
  int animFrame = 1;
  int animDirection = 1;
  std::array<int, 6> colorSlots{};
};

struct MatchState {
  std::string player1Name;
  std::string player2Name;
  int currentPlayer = 1;
  std::string currentName;
  std::array<int, 15> blocks{};  // cells 1–15 at index 0–14: 33 standing, 0 taken
};

enum class SceneId {
  Title,
  Menu,
  Idea,
  ComingGames,
  Farewell,
  StartMatch,
  ShowTurn,
  TakeFromRow,
  SwitchTurn,
  Victory,
  WinnersList,
  DeclineReply,
  Exit,
};

// What a scene hands over to: the next scene, and for takeFromRow the pyramid row.
struct Scene {
  SceneId id = SceneId::Exit;
  int row = 0;
  bool operator==(const Scene&) const = default;
};

struct Game {
  explicit Game(Console& c) : console(c) {}

  Console& console;
  LogoCycle logo;
  int menuChoice = 1;
  MatchState match;
  std::array<std::string, 10> winners;
  std::string winnerName;
  bool highlightNewest = false;
  std::string winnersPath = "ruk.vek";  // opened by its bare name, in the working directory
};

}  // namespace ruk
