#pragma once
// The winners file in a web page: the file the game reads and writes lives in the module's
// memory, and the browser's storage (IndexedDB, through the page) holds the lasting copy.

#include <string>

namespace ruk {

// From now on every load of `path` first takes the stored file afresh (the supplied one where
// the browser has none yet), and every save of `path` reaches the browser's storage before it
// counts as done.
void keepWinnersInBrowserStorage(const std::string& path);

}  // namespace ruk
