// This process's environment on Windows, read as UTF-16 and kept as UTF-8.

#include <windows.h>

#include <cwchar>

#include "platform/platform.hpp"
#include "platform/windows/wide.hpp"

namespace ruk {

Environment processEnvironment() {
  Environment env;
  wchar_t* block = GetEnvironmentStringsW();
  if (!block) return env;
  for (const wchar_t* var = block; *var; var += std::wcslen(var) + 1) {
    const std::string entry = toUtf8(var);
    // Entries such as "=C:=C:\\games" name a drive's folder, not a variable.
    const std::size_t eq = entry.find('=', 1);
    if (eq != std::string::npos) env.emplace(entry.substr(0, eq), entry.substr(eq + 1));
  }
  FreeEnvironmentStringsW(block);
  return env;
}

}  // namespace ruk
