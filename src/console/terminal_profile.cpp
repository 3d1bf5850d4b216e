/*
 * Builds a terminal profile whose colour mode comes from the two environment values; other fields
 * keep their defaults.
 */
#include "console/terminal_profile.hpp"

#include "console/renderer.hpp"

namespace ruk {

TerminalProfile profileFromEnv(const char* term, const char* colorterm) {
  TerminalProfile profile;
  profile.colorMode = colorModeFromEnv(term, colorterm);
  return profile;
}

}  // namespace ruk
