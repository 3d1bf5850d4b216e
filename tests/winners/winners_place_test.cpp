/*
 * Runs a table of situations through chooseWinnersPlace and compares the path to use, the data
 * folder's file and the supplied file with what each should give. A file in the start folder comes
 * first, then the data folder's file if it exists or a supplied one is known, and otherwise the
 * bare name.
 */
#include "winners/winners_place.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ruk {
namespace {

using Text = std::optional<std::string>;

TEST(WinnersPlace, TheStartFoldersFileThenTheDataFolderThenTheBareName) {
  struct Case {
    const char* what;
    // Filled by position: start folder has its own file, supplied file, data folder, data folder
    // has its file, and the separator, given only in the Windows case.
    WinnersFacts facts;
    std::string path;
    Text dataFile;
    Text supplied;
  };
  const Text supplied = "/usr/share/ruk/supplied-winners.vek";
  const Text data = "/home/p\xc3\xa4ivi/.local/share/ruk";
  const std::string dataFile = "/home/p\xc3\xa4ivi/.local/share/ruk/ruk.vek";
  const Case cases[] = {
      {"installed, first start", {false, supplied, data, false}, dataFile, dataFile, supplied},
      {"installed, later starts", {false, supplied, data, true}, dataFile, dataFile, supplied},
      {"a start folder's own file wins", {true, supplied, data, true}, "ruk.vek", dataFile, supplied},
      // The source tree moved or gone: the winners recorded so far stay in use.
      {"no supplied file, a recorded one", {false, std::nullopt, data, true}, dataFile, dataFile, std::nullopt},
      {"neither: the load reports the file missing", {false, std::nullopt, data, false}, "ruk.vek", std::nullopt,
       std::nullopt},
      {"no data folder", {false, supplied, std::nullopt, false}, "ruk.vek", std::nullopt, std::nullopt},
      {"nothing at all", {}, "ruk.vek", std::nullopt, std::nullopt},
      {"Windows joins with a backslash",
       {false, "C:\\ruk\\ruk.vek", "C:\\Users\\P\xc3\xa4ivi\\AppData\\Roaming\\ruk", false, '\\'},
       "C:\\Users\\P\xc3\xa4ivi\\AppData\\Roaming\\ruk\\ruk.vek", "C:\\Users\\P\xc3\xa4ivi\\AppData\\Roaming\\ruk\\ruk.vek",
       "C:\\ruk\\ruk.vek"},
  };
  for (const Case& c : cases) {
    const WinnersPlace place = chooseWinnersPlace(c.facts);
    EXPECT_EQ(place.path, c.path) << c.what;
    EXPECT_EQ(place.dataFile, c.dataFile) << c.what;
    EXPECT_EQ(place.supplied, c.supplied) << c.what;
    // Depends on the chosen path alone: when the start folder's file wins, dataFile is still set
    // but inDataFolder must be false.
    EXPECT_EQ(place.inDataFolder(), c.path != kWinnersFileName) << c.what;
  }
}

}  // namespace
}  // namespace ruk
