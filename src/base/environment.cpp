#include "base/environment.hpp"

namespace ruk {

// The process's own environment is each platform's (processEnvironment, in its folder).
const std::string* lookup(const Environment& env, std::string_view name) {
  const auto it = env.find(name);
  return it == env.end() ? nullptr : &it->second;
}

}  // namespace ruk
