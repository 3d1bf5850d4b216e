#pragma once
// The winners file "ruk.vek": ten names, newest first, each line ended by CR LF.
//
// The reader takes ten comma- or line-separated items.
// The writer keeps the file byte for byte as plain lines, except for a name the reader would
// not give back as itself: that one is put between double quotes (or, when it begins with a
// double quote, behind a tab, which the reader strips), so a winner never spills into the
// next entry. See formatWinners for the few names that cannot be stored exactly.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "winners/winners_store.hpp"

namespace ruk {

using Winners = std::array<std::string, 10>;

// The ten items at the start of `bytes`; what follows them is ignored.
// Throws Failure "Input past end of file" when the bytes end before the tenth item starts.
Winners parseWinners(std::string_view bytes);

// The ten items a source gives, read only as far as they go.
Winners readWinners(ByteSource& source);

// The exact bytes saveWinners writes: each name and CR LF. A name the reader would change is
// quoted (or tab-led); NUL and Ctrl-Z bytes, which no form can carry, are left out, and a
// double quote inside a name that must be quoted becomes an apostrophe.
std::string formatWinners(const Winners& winners);

// Report locations, one per failing operation.
namespace winners_location {
inline constexpr std::uint32_t kParse = 0x4F10'0010;
inline constexpr std::uint32_t kLoadOpen = 0x4F10'0020;
inline constexpr std::uint32_t kLoadRead = 0x4F10'0030;
inline constexpr std::uint32_t kSaveTarget = 0x4F10'0110;
inline constexpr std::uint32_t kSaveCreate = 0x4F10'0120;
inline constexpr std::uint32_t kSaveWrite = 0x4F10'0130;
inline constexpr std::uint32_t kSaveSync = 0x4F10'0140;
inline constexpr std::uint32_t kSaveRename = 0x4F10'0150;
inline constexpr std::uint32_t kSaveInPlace = 0x4F10'0160;
inline constexpr std::uint32_t kLock = 0x4F10'0170;
}  // namespace winners_location

}  // namespace ruk
