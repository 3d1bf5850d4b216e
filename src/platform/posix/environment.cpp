#include "platform/platform.hpp"

#include <unistd.h>

#include <cstring>

// POSIX defines it but no header need declare it (macOS's do not).
extern char** environ;

namespace ruk {

Environment processEnvironment() {
  Environment env;
  for (char** var = environ; var && *var; ++var) {
    const char* eq = std::strchr(*var, '=');
    if (eq) env.emplace(std::string(*var, static_cast<std::size_t>(eq - *var)), std::string(eq + 1));
  }
  return env;
}

}  // namespace ruk
