#pragma once
// Environment variables as data, so that what is found out from them can be tested from a table.

#include <map>
#include <string>
#include <string_view>

namespace ruk {

using Environment = std::map<std::string, std::string, std::less<>>;

// The variable's value, or null when it is unset.
const std::string* lookup(const Environment& env, std::string_view name);

}  // namespace ruk
