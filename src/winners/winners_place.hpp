#pragma once
// Which winners file the game uses, decided once for every platform from the facts each one
// finds: a start folder's own "ruk.vek" wins; else the player's data folder, made on first
// start from the supplied winners file (beside an installed game, or in the source tree of a
// game run from its build folder); else the bare name, whose load reports "File not found".
// The supplied file is installed under a name of its own, so it is never the player's file,
// whatever the prefix (under ~/.local both stand in one folder).

#include <optional>
#include <stdexcept>
#include <string>

namespace ruk {

inline constexpr const char* kWinnersFileName = "ruk.vek";

// The data folder's setup failed; the message names the path and the reason.
struct DataFolderError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What a platform finds, looking only.
struct WinnersFacts {
  bool startFolderHasFile = false;       // "ruk.vek" stands in the folder the game starts in
  std::optional<std::string> supplied;   // the supplied winners file, where one stands
  std::optional<std::string> dataFolder; // the player's data folder, where one is named
  bool dataFolderHasFile = false;        // it holds a "ruk.vek" already
  char separator = '/';                  // how the platform joins a folder and a name
};

// Where this game keeps its winners.
struct WinnersPlace {
  std::string path = kWinnersFileName;   // what the game opens
  std::optional<std::string> dataFile;   // the data folder's file, where the game may use one
  std::optional<std::string> dataFolder;
  std::optional<std::string> supplied;   // what the data folder's file is made from
  // The game opens the data folder's file: the folder is made ready first.
  bool inDataFolder() const { return dataFile && path == *dataFile; }
};

// The data folder serves where it holds a winners file or can be given one; a game that has
// neither it nor a start folder's file keeps the bare name.
WinnersPlace chooseWinnersPlace(const WinnersFacts& facts);

}  // namespace ruk
