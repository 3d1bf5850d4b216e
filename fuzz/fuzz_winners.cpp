// The winners file reader on any bytes, and the writer's output read back.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/failure.hpp"
#include "records/winners_file.hpp"

namespace {

// Bytes no stored form can carry, so a name holding them cannot come back unchanged.
bool storableExactly(const std::string& name) {
  return name.find_first_of(std::string_view("\0\x1a\"", 3)) == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ruk::Winners winners;
  try {
    winners = ruk::parseWinners(bytes);
  } catch (const ruk::Failure&) {
    return 0;
  }
  // A file the game wrote must always load again, and hold the same names.
  const std::string saved = ruk::formatWinners(winners);
  ruk::Winners again;
  try {
    again = ruk::parseWinners(saved);
  } catch (const ruk::Failure&) {
    std::abort();
  }
  for (std::size_t i = 0; i < winners.size(); ++i) {
    if (storableExactly(winners[i]) && again[i] != winners[i]) std::abort();
  }
  // Once saved, a name is stable: saving it again writes the same bytes.
  if (ruk::formatWinners(again) != saved) std::abort();
  return 0;
}
