// What real emulators send for each key the game uses (tests/terminal/emulator_keys.tsv, recorded
// in each emulator under X with real key presses), through the real decoder to the console's keys.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/terminal_data.hpp"
#include "terminal/key_decoder.hpp"

namespace ruk {
namespace {

using namespace std::literals;

struct Row {
  std::string emulator, version, term, key;
  std::optional<std::string> bytes;  // none when the emulator kept the key to itself
  int line = 0;
};

// Reads five tab-separated fields per line, passing over empty lines and those starting with '#'.
// A row with another number of fields fails the test and is dropped, which keeps the indexing
// below in range. An empty last field is not seen by getline and leaves four, so a key without
// bytes has to be written as "-".
std::vector<Row> recording() {
  std::istringstream in(test::terminalTestFile("emulator_keys.tsv"));
  std::vector<Row> rows;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    // Counted before any line is skipped, so a failure names the line as an editor shows it.
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
    EXPECT_EQ(fields.size(), 5u) << "line " << number;
    if (fields.size() != 5) continue;
    Row row{fields[0], fields[1], fields[2], fields[3], std::nullopt, number};
    if (fields[4] != "-") row.bytes = test::unescapeRecorded(fields[4]);
    rows.push_back(row);
  }
  return rows;
}

const Key kBreak{Key::Kind::Break, ""};
const Key kSuspend{Key::Kind::Suspend, ""};

// Takes a view because many keys start with a zero byte: "\0H"sv keeps both bytes, where a plain
// literal would end at the zero and give an empty text.
Key text(std::string_view t) { return {Key::Kind::Text, std::string(t)}; }

// The console's key for each key name of the recording.
const std::map<std::string, Key>& consoleKeys() {
  // Keys without a character are a zero byte and a second byte, and a keypad key gives the same as
  // its twin. The names are UTF-8 as in the recording, while the letters' values are single code
  // page 437 bytes, such as 0x84 for ä.
  static const std::map<std::string, Key> kKeys = {
      {"Up", text("\0H"sv)},       {"KP_Up", text("\0H"sv)},       {"Down", text("\0P"sv)},
      {"KP_Down", text("\0P"sv)},  {"Left", text("\0K"sv)},        {"KP_Left", text("\0K"sv)},
      {"Right", text("\0M"sv)},    {"KP_Right", text("\0M"sv)},    {"Home", text("\0G"sv)},
      {"KP_Home", text("\0G"sv)},  {"End", text("\0O"sv)},         {"KP_End", text("\0O"sv)},
      {"Insert", text("\0R"sv)},   {"KP_Insert", text("\0R"sv)},   {"Delete", text("\0S"sv)},
      {"KP_Delete", text("\0S"sv)}, {"Ctrl+End", text("\0u"sv)},   {"BackSpace", text("\b")},
      {"Tab", text("\t")},         {"Return", text("\r")},         {"KP_Enter", text("\r")},
      {"Escape", text("\x1b")},    {"Ctrl+C", kBreak},             {"Ctrl+Z", kSuspend},
      {"F1", text("\0;"sv)},       {"F2", text("\0<"sv)},          {"F3", text("\0="sv)},
      {"F4", text("\0>"sv)},       {"F5", text("\0?"sv)},          {"F6", text("\0@"sv)},
      {"F7", text("\0A"sv)},       {"F8", text("\0B"sv)},          {"F9", text("\0C"sv)},
      {"F10", text("\0D"sv)},      {"F11", text("\0\x85"sv)},      {"F12", text("\0\x86"sv)},
      {"\xc3\xa4", text("\x84")},  {"\xc3\xb6", text("\x94")},     {"\xc3\x84", text("\x8e")},
      {"\xc3\x96", text("\x99")},
  };
  return kKeys;
}

// Makes keys comparable and readable in a failure message: Up, the bytes 0x00 and 0x48, becomes
// "\x00H".
std::string spelled(const Key& key) {
  if (key.kind == Key::Kind::Break) return "Break";
  if (key.kind == Key::Kind::Suspend) return "Suspend";
  if (key.kind == Key::Kind::Unmappable) return "Unmappable";
  std::string out;
  // Unsigned, so that a byte such as 0x85 gives the indexes 8 and 5 below; as a negative char it
  // would index outside kHex.
  for (unsigned char c : key.text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c)) : "\\x"s + kHex[c >> 4] + kHex[c & 15];
  }
  return out;
}

TEST(EmulatorKeys, EveryRecordedKeyOfEveryEmulatorIsTheConsolesKey) {
  const std::vector<Row> rows = recording();
  ASSERT_FALSE(rows.empty());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.emulator + " " + row.version + " (TERM=" + row.term + "), " + row.key + ", line " +
                 std::to_string(row.line));
    const auto expected = consoleKeys().find(row.key);
    // Must stop the test here, as the end iterator is dereferenced further down.
    ASSERT_NE(expected, consoleKeys().end()) << "a key the table does not know";
    // A new decoder for each row, so bytes left pending by one key cannot change how the next is
    // read.
    KeyDecoder decoder;
    if (row.bytes) decoder.feed(*row.bytes);
    decoder.expire();  // the keys come one at a time, with a pause after each
    std::vector<std::string> keys;
    for (Key key; decoder.next(key);) keys.push_back(spelled(key));
    if (!row.bytes) {
      EXPECT_TRUE(keys.empty()) << "the emulator kept the key";
      continue;
    }
    // Comparing the whole list also fails a sequence that decodes to the right key followed by
    // stray ones.
    EXPECT_EQ(keys, std::vector<std::string>{spelled(expected->second)});
  }
}

// The reverse of the test above: there each row must be in the table, here each key of the table
// must have a row for each emulator seen. The inner count is of map entries, so it is 0 or 1
// however often a key was recorded, and a row marked "-" counts as recorded.
TEST(EmulatorKeys, EachEmulatorWasRecordedForEveryKey) {
  std::map<std::string, std::map<std::string, int>> seen;
  for (const Row& row : recording()) ++seen[row.emulator][row.key];
  for (const auto& [emulator, keys] : seen) {
    SCOPED_TRACE(emulator);
    for (const auto& [name, key] : consoleKeys()) EXPECT_EQ(keys.count(name), 1u) << name;
  }
}

}  // namespace
}  // namespace ruk
