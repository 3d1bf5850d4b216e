#pragma once
// Terminal input bytes to the console's keys. Pure: fed bytes, told when the lone-Esc
// timeout has passed; no I/O, no clock.

#include <deque>
#include <string>
#include <string_view>

namespace ruk {

struct Key {
  enum class Kind {
    Text,        // `text` is the key: one code page 437 byte, or "\0" and a scan code
    Break,       // Ctrl+C
    Suspend,     // Ctrl+Z
    Unmappable,  // a character with no code page 437 byte (line input beeps)
  };
  Kind kind = Kind::Text;
  std::string text;
  bool operator==(const Key&) const = default;
};

class KeyDecoder {
 public:
  void feed(std::string_view bytes);
  // True while the bytes fed so far end in an incomplete sequence (a lone Esc, say),
  // which needs the timeout to be decided.
  bool pending() const;
  // No byte came within the lone-Esc timeout: a lone Esc becomes the Esc key, any other
  // incomplete sequence is dropped.
  void expire();
  // The next decoded key, if any.
  bool next(Key& key);
  // Drop every decoded key and partial sequence (the failure report's flush).
  void clear();

 private:
  void decode();
  std::string bytes_;
  std::deque<Key> keys_;
};

}  // namespace ruk
