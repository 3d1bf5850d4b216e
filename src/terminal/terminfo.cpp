/*
 * Decodes a compiled terminfo entry from bytes in memory and answers lookups by capability name.
 * parseTerminfo walks the bytes front to back through one Reader, whose position and lasting
 * failure flag all section reads share, so the sections must be read in file order and one ok()
 * check can cover several reads. Standard capabilities end up in vectors by position, extended
 * ones in maps by name. The lookups try the standard table first and turn to the maps only for
 * names it does not list.
 */
#include "terminal/terminfo.hpp"

#include <algorithm>
#include <array>

namespace ruk {

namespace {

// Both magic numbers are octal: 0432 is 0x011A, so the file begins with the bytes 1A 01.
constexpr int kLegacyMagic = 0432;    // numbers are 16 bits
constexpr int kWideMagic = 01036;     // numbers are 32 bits
constexpr std::size_t kHeaderShorts = 6;
constexpr std::size_t kExtHeaderShorts = 5;
constexpr std::uint8_t kTrue = 1;     // a flag's byte; 0 is absent, 0xFE cancelled

enum class Type { Flag, Number, String };

struct StandardCap {
  std::string_view name;
  Type type;
  std::size_t index;  // place in its section, fixed by the compiled format
};

// Only the standard capabilities the game reads; the rest of each section is skipped.
constexpr std::array<StandardCap, 34> kStandardCaps = {{
    {"bce", Type::Flag, 28},     {"colors", Type::Number, 13},
    {"smacs", Type::String, 25}, {"rmacs", Type::String, 38},  {"acsc", Type::String, 146},
    {"kbs", Type::String, 55},   {"kdch1", Type::String, 59},  {"kcud1", Type::String, 61},
    {"kel", Type::String, 63},   {"ked", Type::String, 64},    {"kf1", Type::String, 66},
    {"kf10", Type::String, 67},  {"kf2", Type::String, 68},    {"kf3", Type::String, 69},
    {"kf4", Type::String, 70},   {"kf5", Type::String, 71},    {"kf6", Type::String, 72},
    {"kf7", Type::String, 73},   {"kf8", Type::String, 74},    {"kf9", Type::String, 75},
    {"khome", Type::String, 76}, {"kich1", Type::String, 77},  {"kcub1", Type::String, 79},
    {"knp", Type::String, 81},   {"kpp", Type::String, 82},    {"kcuf1", Type::String, 83},
    {"kcuu1", Type::String, 87}, {"rmkx", Type::String, 88},   {"smkx", Type::String, 89},
    {"kcbt", Type::String, 148}, {"kend", Type::String, 164},  {"kent", Type::String, 165},
    {"kf11", Type::String, 216}, {"kf12", Type::String, 217},
}};

// Null sends the lookups on to the extended maps. A further standard capability needs a row above
// before its section value can be found by name.
const StandardCap* standardCap(std::string_view name) {
  for (const StandardCap& cap : kStandardCaps) {
    if (cap.name == name) return &cap;
  }
  return nullptr;
}

// Little-endian fields of the file, with every read checked against its end.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  bool ok() const { return ok_; }
  std::size_t pos() const { return pos_; }
  std::size_t left() const { return ok_ ? bytes_.size() - pos_ : 0; }

  std::int32_t integer(std::size_t width) {
    if (!need(width)) return 0;
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < width; ++i) {
      v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes_[pos_ + i])) << (8 * i);
    }
    pos_ += width;
    // The sign must survive: FF FF gives -1 and FE FF gives -2, not 65535 and 65534, and the code
    // after this takes negative values as absent or cancelled.
    if (width == 2) return static_cast<std::int16_t>(v);
    return static_cast<std::int32_t>(v);
  }
  std::int32_t count() {
    const std::int32_t n = integer(2);
    // Callers cast counts to size_t, where a negative one would turn huge; with the reader already
    // failed, need() refuses that size.
    if (n < 0) ok_ = false;
    return n;
  }
  std::string_view take(std::size_t n) {
    if (!need(n)) return {};
    const std::string_view part = bytes_.substr(pos_, n);
    pos_ += n;
    return part;
  }
  // Sections after the flags start on an even byte.
  void align() {
    // Evenness is counted from the start of the file: a 12-byte header, 21 bytes of names and 38
    // flags end at 71, so one byte is skipped.
    if (pos_ % 2 != 0) take(1);
  }

 private:
  bool need(std::size_t n) {
    // pos_ never passes the end, so the subtraction cannot wrap, while pos_ + n could for a huge
    // n. A failure is never cleared.
    if (!ok_ || bytes_.size() - pos_ < n) ok_ = false;
    return ok_;
  }

  std::string_view bytes_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// The NUL-ended string at `offset` of `table`, if it lies wholly inside.
std::optional<std::string> stringAt(std::string_view table, std::int32_t offset) {
  // Absent and cancelled strings have negative offsets and end here as nullopt.
  if (offset < 0 || static_cast<std::size_t>(offset) >= table.size()) return std::nullopt;
  const std::size_t end = table.find('\0', static_cast<std::size_t>(offset));
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(table.substr(static_cast<std::size_t>(offset), end - static_cast<std::size_t>(offset)));
}

std::vector<std::string> splitNames(std::string_view line) {
  std::vector<std::string> names;
  std::size_t start = 0;
  for (std::size_t bar; (bar = line.find('|', start)) != std::string_view::npos; start = bar + 1) {
    names.emplace_back(line.substr(start, bar - start));
  }
  names.emplace_back(line.substr(start));
  return names;
}

// Stops at the first failed read, so a large count over a short file does not grow the vector. The
// list may then be short and end in a false 0: check ok() before using it.
std::vector<std::int32_t> readIntegers(Reader& in, std::int32_t n, std::size_t width) {
  std::vector<std::int32_t> values;
  for (std::int32_t i = 0; i < n && in.ok(); ++i) values.push_back(in.integer(width));
  return values;
}

}  // namespace

bool Terminfo::flag(std::string_view name) const {
  // A standard name is settled here, even when its type is not Flag or the entry's section ends
  // before its index; an extended capability of the same name is not consulted.
  if (const StandardCap* cap = standardCap(name)) {
    return cap->type == Type::Flag && cap->index < flags_.size() && flags_[cap->index];
  }
  const auto it = extFlags_.find(name);
  return it != extFlags_.end() && it->second;
}

std::optional<int> Terminfo::number(std::string_view name) const {
  std::int32_t value = -1;
  if (const StandardCap* cap = standardCap(name)) {
    if (cap->type == Type::Number && cap->index < numbers_.size()) value = numbers_[cap->index];
  } else if (const auto it = extNumbers_.find(name); it != extNumbers_.end()) {
    value = it->second;
  }
  if (value < 0) return std::nullopt;
  return value;
}

std::optional<std::string> Terminfo::string(std::string_view name) const {
  if (const StandardCap* cap = standardCap(name)) {
    if (cap->type == Type::String && cap->index < strings_.size()) return strings_[cap->index];
    return std::nullopt;
  }
  const auto it = extStrings_.find(name);
  if (it == extStrings_.end()) return std::nullopt;
  return it->second;
}

// Presence, not truth: a number 0 or an empty string counts, while a false flag does not.
bool Terminfo::has(std::string_view name) const { return flag(name) || number(name) || string(name); }

std::optional<Terminfo> parseTerminfo(std::string_view bytes) {
  Reader in(bytes);
  const std::int32_t magic = in.integer(2);
  if (magic != kLegacyMagic && magic != kWideMagic) return std::nullopt;
  // Only the number sections widen; counts and string offsets stay at 2 bytes in both formats.
  const std::size_t width = magic == kWideMagic ? 4 : 2;
  std::array<std::int32_t, kHeaderShorts - 1> header{};
  for (std::int32_t& n : header) n = in.count();
  const auto [nameSize, flagCount, numberCount, stringCount, tableSize] = header;
  if (!in.ok() || nameSize == 0) return std::nullopt;

  Terminfo entry;
  const std::string_view nameField = in.take(static_cast<std::size_t>(nameSize));
  const std::size_t nameEnd = nameField.find('\0');
  if (!in.ok() || nameEnd == std::string_view::npos) return std::nullopt;
  entry.names_ = splitNames(nameField.substr(0, nameEnd));

  for (char b : in.take(static_cast<std::size_t>(flagCount))) entry.flags_.push_back(b == kTrue);
  in.align();
  entry.numbers_ = readIntegers(in, numberCount, width);
  const std::vector<std::int32_t> offsets = readIntegers(in, stringCount, 2);
  const std::string_view table = in.take(static_cast<std::size_t>(tableSize));
  if (!in.ok()) return std::nullopt;
  // Missing strings are kept as nullopt, since dropping them would shift every later index.
  for (std::int32_t offset : offsets) entry.strings_.push_back(stringAt(table, offset));

  // The extended part follows on an even byte; an entry may well end before it.
  in.align();
  // When the table ends the file on an odd byte, align() fails for want of padding. That only
  // means there is no extended part, so the entry is returned before the failure can count as
  // damage.
  if (!in.ok() || in.left() == 0) return entry;
  std::array<std::int32_t, kExtHeaderShorts> ext{};
  for (std::int32_t& n : ext) n = in.count();
  const auto [extFlagCount, extNumberCount, extStringCount, extItems, extTableSize] = ext;
  (void)extItems;  // the string and name counts below say the same
  const std::string_view extFlags = in.take(static_cast<std::size_t>(extFlagCount));
  in.align();
  const std::vector<std::int32_t> extNumbers = readIntegers(in, extNumberCount, width);
  const std::vector<std::int32_t> extOffsets = readIntegers(in, extStringCount, 2);
  // Each count is at most 32767 or the reader has already failed, so the sum fits in 32 bits.
  const std::vector<std::int32_t> nameOffsets = readIntegers(in, extFlagCount + extNumberCount + extStringCount, 2);
  const std::string_view extTable = in.take(static_cast<std::size_t>(extTableSize));
  if (!in.ok()) return std::nullopt;

  // The names follow the last string value in the table.
  std::vector<std::optional<std::string>> values;
  std::size_t namesBase = 0;
  for (std::int32_t offset : extOffsets) {
    values.push_back(stringAt(extTable, offset));
    // The + 1 is the closing NUL. Values "abcd" at 0 and "xy" at 5 end at 5 and 8, so name offset
    // 0 means byte 8 of the table. The maximum is taken because offsets need not ascend.
    if (values.back()) namesBase = std::max(namesBase, static_cast<std::size_t>(offset) + values.back()->size() + 1);
  }
  std::vector<std::string> names;
  for (std::int32_t offset : nameOffsets) {
    if (offset < 0) return std::nullopt;
    std::optional<std::string> name = stringAt(extTable, static_cast<std::int32_t>(namesBase + static_cast<std::size_t>(offset)));
    // A capability without a usable name rejects the whole entry, whereas a missing value is
    // merely left out below.
    if (!name || name->empty()) return std::nullopt;
    names.push_back(std::move(*name));
  }
  // Names are listed for flags, then numbers, then strings, so n runs on through all three loops
  // and their order must stay.
  std::size_t n = 0;
  for (char b : extFlags) entry.extFlags_[names[n++]] = b == kTrue;
  for (std::int32_t v : extNumbers) entry.extNumbers_[names[n++]] = v;
  for (std::optional<std::string>& v : values) {
    if (v) entry.extStrings_[names[n]] = std::move(*v);
    // Steps past the name of a missing value too, or later strings would get the wrong names.
    ++n;
  }
  return entry;
}

}  // namespace ruk
