// The winners file reader on any bytes, and the writer's output read back.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/failure.hpp"
#include "winners/winners_file.hpp"

namespace {

// Bytes no stored form can carry, so a name holding them cannot come back unchanged.
bool storableExactly(const std::string& name) {
  return name.find_first_of(std::string_view("\0\x1a\"", 3)) == std::string::npos;
}

// A name the reader gives back from a plain line: the file then holds it byte for byte.
bool plainLine(const std::string& name) {
  if (name.find_first_of(std::string_view("\0\x1a\r\n,", 5)) != std::string::npos) return false;
  if (name.empty()) return true;
  return name.front() != ' ' && name.front() != '\t' && name.front() != '"' && name.back() != ' ';
}

// The reader's result, or false where it fails.
bool tryParse(std::string_view bytes, ruk::Winners& out) {
  try {
    out = ruk::parseWinners(bytes);
    return true;
  } catch (const ruk::Failure&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ruk::Winners winners;
  const bool accepted = tryParse(bytes, winners);

  // Ctrl-Z ends the file: nothing behind it counts.
  if (const std::size_t eof = bytes.find('\x1a'); eof != std::string_view::npos) {
    ruk::Winners cut;
    const bool cutAccepted = tryParse(bytes.substr(0, eof), cut);
    if (cutAccepted != accepted || (accepted && cut != winners)) std::abort();
  }
  if (!accepted) return 0;

  // A file the game wrote must always load again, and hold the same names.
  const std::string saved = ruk::formatWinners(winners);
  ruk::Winners again;
  if (!tryParse(saved, again)) std::abort();
  std::string plainForm;
  bool allPlain = true;
  for (std::size_t i = 0; i < winners.size(); ++i) {
    if (storableExactly(winners[i]) && again[i] != winners[i]) std::abort();
    allPlain = allPlain && plainLine(winners[i]);
    plainForm += winners[i] + "\r\n";
  }
  // Ordinary names are written as they are: ten lines, each ended by CR LF.
  if (allPlain && saved != plainForm) std::abort();
  // Once saved, a name is stable: saving it again writes the same bytes.
  if (ruk::formatWinners(again) != saved) std::abort();
  // Whatever follows the tenth line is not read.
  ruk::Winners withTail;
  if (!tryParse(saved + std::string(bytes), withTail) || withTail != again) std::abort();
  return 0;
}
