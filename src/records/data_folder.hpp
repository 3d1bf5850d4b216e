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

// The supplied winners file of an installed game: `fromProgram` taken from the folder of the
// running program, when a regular file stands there.
std::optional<std::string> suppliedWinnersFile(const std::string& fromProgram);

// The game's data folder: $XDG_DATA_HOME/ruk, else $HOME/.local/share/ruk. Unset, empty and
// relative values are passed over. Nothing when neither gives a folder.
std::optional<std::string> dataFolder(const char* xdgDataHome, const char* home);

// Makes `folder` (and the folders above it that are missing, private to the player) and, when
// it holds no "ruk.vek" yet, a copy of `supplied` there. The copy is written to a new file of
// its own and linked into place whole, so no symlink is followed and no partial copy is left;
// a "ruk.vek" that is there already, whatever it is, is left alone. Refuses a folder that
// belongs to another user. Throws DataFolderError.
void prepareDataFolder(const std::string& folder, const std::string& supplied);

// Where this game keeps its winners, as `winnersPath` takes it.
struct WinnersPlace {
  std::string path = kWinnersFileName;     // what the game opens
  std::optional<std::string> dataFolder;   // set when the game is installed
  std::optional<std::string> supplied;     // the copy's source, when installed
};

// The place for this process: its program's folder, the environment and the start folder
// decide. Looks only; makes nothing.
WinnersPlace winnersPlace();

// Makes the data folder ready when `place` uses it. Throws DataFolderError.
void prepareWinnersPlace(const WinnersPlace& place);

}  // namespace ruk
