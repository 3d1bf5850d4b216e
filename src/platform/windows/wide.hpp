#pragma once
// UTF-8, as the game keeps its text, to and from the UTF-16 of Windows' own calls.

#include <string>
#include <string_view>

namespace ruk {

std::wstring toWide(std::string_view utf8);
std::string toUtf8(std::wstring_view wide);

}  // namespace ruk
