#pragma once
// The program-wide state and the scene value the scene loop runs on.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "winners/winners_file.hpp"
#include "winners/winners_store.hpp"

namespace ruk {

// The language of the game's texts.
enum class Language { Finnish, English };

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
  std::array<int, 15> blocks{};  // cells 1–15 at index 0–14: kStanding or kTaken (board.hpp)
};

// Who plays as player 2.
enum class Opponent {
  Person,
  Computer,      // takes a winning move whenever there is one
  EasyComputer,  // takes any legal move, at random
};

// A move: blocks taken from the right-hand end of a pyramid row.
struct Take {
  int row = 0;    // 1–5
  int count = 0;
  bool operator==(const Take&) const = default;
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

// The winners file's long waits take keys through the console.
class ConsoleKeyWatch final : public KeyWatch {
 public:
  explicit ConsoleKeyWatch(Console& console) : console_(console) {}
  Duration now() override { return console_.now(); }
  void takeInput() override { console_.takeInput(); }
  void idleUntil(Duration deadline) override { console_.idleUntil(deadline); }

 private:
  Console& console_;
};

struct Game {
  Game(Console& c, WinnersStore& store) : console(c), winnersStore(store), keyWatch(c) {}

  Console& console;
  WinnersStore& winnersStore;
  ConsoleKeyWatch keyWatch;
  LogoCycle logo;
  int menuChoice = 1;
  MatchState match;
  Winners winners;
  std::string winnerName;
  bool highlightNewest = false;
  Language language = Language::Finnish;
  std::string winnersPath = "ruk.vek";  // opened by its bare name, in the working directory
  Opponent opponent = Opponent::Person;  // who plays as player 2
  std::optional<Take> computerPlan;      // the take the computer is pressing on its turn
};

// The winners file's steps on game.winnersPath (see winners/winners_record.hpp): loaded into,
// saved from and recorded in game.winners.
void loadWinners(Game& game);
void saveWinners(Game& game);
void recordWinner(Game& game, std::string_view name);

}  // namespace ruk
