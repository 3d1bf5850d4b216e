#pragma once
// The value rules of a typed line, apart from the editing, so they can be checked as a table.

#include <optional>
#include <string>
#include <string_view>

namespace ruk {

// The value of the line as typed, or nullopt when the line is refused ("Redo from start"):
// leading blanks dropped; a line opening with a double quote gives the text up to the next
// one, and only blanks may follow it; any other line gives itself less trailing blanks and
// may hold no comma.
std::optional<std::string> lineValue(std::string_view typed);

}  // namespace ruk
