#pragma once
// The winners file in a web page: the browser's storage (IndexedDB, through the page) holds it;
// the winners store of the web build.

#include <string>

namespace ruk {

// The path the game keeps its winners at: every load of it takes the stored file afresh (the
// supplied one where the browser has none yet), and every save of it reaches the browser's
// storage before it counts as done.
void keepWinnersInBrowserStorage(const std::string& path);

}  // namespace ruk
