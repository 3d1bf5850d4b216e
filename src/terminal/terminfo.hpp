#pragma once
// A compiled terminfo entry read by ourselves: the legacy format with 16-bit numbers and the
// newer one with 32-bit numbers, each with or without the extended (user-defined)
// capabilities. Pure: bytes in, capabilities out; the search for the file is below it.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/environment.hpp"

namespace ruk {

class Terminfo {
 public:
  // The names of the entry's first line ("xterm-256color", ..., and its description last).
  const std::vector<std::string>& names() const { return names_; }

  // A capability by its short name ("bce", "colors", "kdch1", or an extended one such as
  // "RGB" or "Ss"). Absent and cancelled capabilities read as false or nullopt.
  bool flag(std::string_view name) const;
  std::optional<int> number(std::string_view name) const;
  std::optional<std::string> string(std::string_view name) const;
  // Present under the name with any type: "RGB" is a flag, a number or a string by entry.
  bool has(std::string_view name) const;

 private:
  friend std::optional<Terminfo> parseTerminfo(std::string_view bytes);

  std::vector<std::string> names_;
  std::vector<bool> flags_;         // standard capabilities by index
  std::vector<std::int32_t> numbers_;  // negative: absent or cancelled
  std::vector<std::optional<std::string>> strings_;
  std::map<std::string, bool, std::less<>> extFlags_;
  std::map<std::string, std::int32_t, std::less<>> extNumbers_;
  std::map<std::string, std::string, std::less<>> extStrings_;
};

// The entry in `bytes`, or nullopt when they are not a whole, consistent entry (wrong magic
// number, a section cut short, counts that do not fit the file).
std::optional<Terminfo> parseTerminfo(std::string_view bytes);

// Where the system looks for the entry `name`, in order: $TERMINFO, ~/.terminfo,
// $TERMINFO_DIRS (an empty element stands for the system folders), then /etc/terminfo,
// /lib/terminfo and /usr/share/terminfo; in each, the folder named by the first letter and the
// one named by its hex code. Empty for a name that is no plain file name.
std::vector<std::string> terminfoPaths(std::string_view name, const Environment& env);

}  // namespace ruk
