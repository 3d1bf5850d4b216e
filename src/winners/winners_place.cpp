#include "winners/winners_place.hpp"

namespace ruk {

WinnersPlace chooseWinnersPlace(const WinnersFacts& facts) {
  WinnersPlace place;
  // A folder with neither a file nor a supplied one to make it from would only move the
  // report of the missing file elsewhere.
  if (!facts.dataFolder || (!facts.dataFolderHasFile && !facts.supplied)) return place;
  place.dataFolder = facts.dataFolder;
  place.dataFile = *facts.dataFolder + facts.separator + kWinnersFileName;
  place.supplied = facts.supplied;
  if (!facts.startFolderHasFile) place.path = *place.dataFile;
  return place;
}

}  // namespace ruk
