#pragma once
// The player's data folder on POSIX systems, and the supplied file it is made from.

#include <optional>
#include <string>

namespace ruk {

// The supplied winners file: `fromProgram` taken from the folder of the running program, when
// a regular file stands there.
std::optional<std::string> suppliedWinnersFile(const std::string& fromProgram);

// The game's data folder: $XDG_DATA_HOME/ruk, else $HOME/.local/share/ruk. Unset, empty and
// relative values are passed over. Nothing when neither gives a folder.
std::optional<std::string> dataFolder(const char* xdgDataHome, const char* home);

// Makes `folder` (and the folders above it that are missing, private to the player) and, when
// it holds no "ruk.vek" yet, a copy of `supplied` there, if there is one. The copy is written to
// a new file of its own and linked into place whole, so no symlink is followed and no partial
// copy is left; a "ruk.vek" that is there already, whatever it is, is left alone. Refuses a
// folder that belongs to another user. Throws DataFolderError.
void prepareDataFolder(const std::string& folder, const std::optional<std::string>& supplied);

}  // namespace ruk
