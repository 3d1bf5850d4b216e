#pragma once
// Where the running program's file is, as each system tells it.

#include <optional>
#include <string>

namespace ruk {

// The program's own path with links resolved, or nothing where the system cannot say.
std::optional<std::string> programPath();

}  // namespace ruk
