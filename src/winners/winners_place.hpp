#pragma once
// Which winners file the terminal game uses.
//
// Run from its build tree, the game keeps "ruk.vek" in the folder it is started from. Installed
// (the supplied winners file stands beside the program), it still uses the start folder's
// "ruk.vek" when there is one; anywhere else it uses the player's data folder, which gets a copy
// of the supplied file on first start, so `ruk` works from any folder and the winners persist.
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

// Where this game keeps its winners, as `winnersPath` takes it.
struct WinnersPlace {
  std::string path = kWinnersFileName;     // what the game opens
  std::optional<std::string> dataFolder;   // set when the game is installed
  std::optional<std::string> supplied;     // the copy's source, when installed
};

}  // namespace ruk
