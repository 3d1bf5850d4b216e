#pragma once

namespace ruk {

class Console;

// The change-of-scene effect: 15000 black blocks at random cells of rows 1–23.
void dissolve(Console& console);

}  // namespace ruk
