#include "support/profiles.hpp"

#include <string>

namespace ruk::test {

TerminalProfile xtermProfile(ColorMode mode) {
  using std::string;  // moved in whole: g++ 12 warns wrongly on a literal assigned to a string
  TerminalProfile profile;
  profile.colorMode = mode;
  profile.backColorErase = true;
  profile.erasesAroundScreen = true;
  profile.cursorUnderline = string("\x1b[3 q");
  profile.cursorShapeReset = string("\x1b[2 q");
  profile.cursorColorPrefix = string("\x1b]12;");
  profile.cursorColorSuffix = string("\a");
  profile.cursorColorReset = string("\x1b]112\a");
  return profile;
}

TerminalProfile plainProfile(ColorMode mode) {
  TerminalProfile profile;
  profile.colorMode = mode;
  return profile;
}

}  // namespace ruk::test
