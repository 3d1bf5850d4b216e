#pragma once
// Ten known names and the winners files made of them, for the winners file's tests.

#include <string>
#include <string_view>
#include <vector>

#include "winners/winners_file.hpp"

namespace ruk::test {

inline const Winners kTen = {"V\x84in\x94", "Aino", "Ilmari", "Kyllikki", "Lemmink\x84inen",
                             "Joukahainen", "Marjatta", "Sampsa", "Tuulikki", "Ahti"};

// Names [from, to) of kTen, each followed by `end`.
inline std::string lines(size_t from, size_t to, std::string_view end = "\r\n") {
  std::string out;
  for (size_t i = from; i < to; ++i) out += kTen[i] + std::string(end);
  return out;
}

inline std::string repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// `head`, then kTen from entry `from` on, up to ten entries.
inline Winners startingWith(const std::vector<std::string>& head, size_t from = 0) {
  Winners w;
  for (size_t i = 0; i < w.size(); ++i) w[i] = i < head.size() ? head[i] : kTen[from + i - head.size()];
  return w;
}

inline Winners endingWith(const std::string& last) {
  Winners w = kTen;
  w[9] = last;
  return w;
}

}  // namespace ruk::test
