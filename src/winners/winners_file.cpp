#include "winners/winners_file.hpp"

#include <string>

#include "base/failure.hpp"

namespace ruk {

namespace {

constexpr char kCtrlZ = '\x1A';
constexpr char kQuote = '"';
constexpr char kApostrophe = '\'';
constexpr char kTab = '\t';
constexpr std::string_view kLineEnd = "\r\n";
// A name is typed in at most 255 characters; an item far longer is a damaged or planted file, and
// keeping it whole would let one file take all memory. Its bytes beyond this are dropped, as NUL
// bytes are, so every item after it is read by the same rules.
constexpr size_t kMaxItemBytes = 64 * 1024;

// ---- Reading items ----

class WholeBytes : public ByteSource {
 public:
  explicit WholeBytes(std::string_view bytes) : bytes_(bytes) {}
  bool next(std::string& chunk) override {
    chunk.assign(bytes_);
    bytes_ = {};
    return !chunk.empty();
  }

 private:
  std::string_view bytes_;
};

class ItemReader {
 public:
  explicit ItemReader(ByteSource& source) : source_(source) {}

  std::string next() {
    skipSpaces();
    if (atEnd()) throw Failure(winners_report::kPastEnd, winners_location::kParse);
    if (peek() == kQuote) {
      ++pos_;
      return quoted();
    }
    return unquoted();
  }

 private:
  // Takes the next chunk once the one in hand is used up. Ctrl-Z ends the file: nothing after
  // it is read.
  bool atEnd() {
    while (pos_ >= bytes_.size()) {
      if (ended_) return true;
      pos_ = 0;
      ended_ = !source_.next(bytes_);
      if (const size_t ctrlZ = bytes_.find(kCtrlZ); ctrlZ != std::string::npos) {
        bytes_.resize(ctrlZ);
        ended_ = true;
      }
    }
    return false;
  }
  char peek() const { return bytes_[pos_]; }

  void skipSpaces() {
    while (!atEnd() && peek() == ' ') ++pos_;
  }

  // A carriage return takes the line feed directly after it along.
  void consumeCarriageReturn() {
    ++pos_;
    if (!atEnd() && peek() == '\n') ++pos_;
  }

  std::string quoted() {
    std::string item;
    while (!atEnd() && peek() != kQuote) {
      const char c = bytes_[pos_++];
      if (c != '\0' && item.size() < kMaxItemBytes) item += c;
    }
    if (!atEnd()) ++pos_;  // the closing quote
    skipSpaces();
    if (!atEnd() && peek() == ',') {
      ++pos_;
    } else if (!atEnd() && peek() == '\r') {
      consumeCarriageReturn();
    }
    return item;
  }

  std::string unquoted() {
    std::string item;
    bool afterDroppedLineFeed = false;
    while (!atEnd()) {
      const char c = peek();
      if (c == ',') {
        ++pos_;
        break;
      }
      if (c == '\r' && !afterDroppedLineFeed) {
        consumeCarriageReturn();
        break;
      }
      ++pos_;
      afterDroppedLineFeed = c == '\n';
      // Leading blanks and tabs go at once, so they never count against the bound.
      const bool leading = item.empty() && (c == ' ' || c == '\t');
      if (c != '\0' && c != '\n' && c != '\r' && !leading && item.size() < kMaxItemBytes) item += c;
    }
    const size_t last = item.find_last_not_of(' ');
    if (last == std::string::npos) return {};
    return item.substr(0, last + 1);
  }

  ByteSource& source_;
  std::string bytes_;  // the chunk in hand
  size_t pos_ = 0;
  bool ended_ = false;
};

Winners readItems(ByteSource& source) {
  ItemReader reader(source);
  Winners winners;
  for (std::string& entry : winners) entry = reader.next();
  return winners;
}

// ---- Writing entries ----

bool readsBackPlain(std::string_view name) {
  if (name.empty()) return true;
  if (name.find_first_of(",\r\n") != std::string_view::npos) return false;
  const char first = name.front();
  return first != ' ' && first != kTab && first != kQuote && name.back() != ' ';
}

// The reader strips a leading tab from an unquoted item, so a tab in front saves a name that
// begins with a double quote from being read as a quoted item.
bool readsBackTabLed(std::string_view name) {
  return !name.empty() && name.front() == kQuote &&
         name.find_first_of(",\r\n") == std::string_view::npos && name.back() != ' ';
}

std::string entryBytes(std::string_view name) {
  std::string kept;
  for (const char c : name) {
    if (c != '\0' && c != kCtrlZ) kept += c;  // the reader drops or stops at these in any form
  }
  if (readsBackPlain(kept)) return kept;
  if (readsBackTabLed(kept)) return kTab + kept;
  // Quoted items have no escape for a quote; an apostrophe keeps the name readable.
  for (char& c : kept) {
    if (c == kQuote) c = kApostrophe;
  }
  return kQuote + kept + kQuote;
}

}  // namespace

Winners readWinners(ByteSource& source) { return readItems(source); }

Winners parseWinners(std::string_view bytes) {
  WholeBytes source(bytes);
  return readItems(source);
}

std::string formatWinners(const Winners& winners) {
  std::string bytes;
  for (const std::string& name : winners) {
    bytes += entryBytes(name);
    bytes += kLineEnd;
  }
  return bytes;
}

}  // namespace ruk
