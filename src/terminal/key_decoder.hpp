#pragma once
// Terminal input bytes to the console's keys. Pure: fed bytes, told when the lone-Esc
// timeout has passed; no I/O, no clock.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "terminal/charset.hpp"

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
  // No key sequence is anywhere near this long; beyond it the bytes are not kept and the
  // sequence is dropped when it ends, so endless garbage costs no memory.
  static constexpr std::size_t kMaxSequenceBytes = 64;

  // Typed characters come in `charset`: UTF-8, or one byte each in an 8-bit set.
  explicit KeyDecoder(Charset charset = Charset::Utf8) : charset_(charset) {}

  // Sequences that a terminal's own description names as keys (the bytes and the key text),
  // read only where the decoder by itself reads no key: what it knows wins, since that is what
  // the terminals it was checked against send.
  void addKeys(const std::vector<std::pair<std::string, std::string>>& keys);

  void feed(std::string_view bytes);
  // True while the bytes fed so far end in an incomplete sequence (a lone Esc, say),
  // which needs the timeout to be decided.
  bool pending() const { return state_ != State::Ground; }
  // No byte came within the lone-Esc timeout: a lone Esc becomes the Esc key, any other
  // incomplete sequence is dropped.
  void expire();
  // The next decoded key, if any. Keys wait here only until taken: the console takes them after
  // every slice it feeds and keeps the type-ahead, and its bound, itself.
  bool next(Key& key);
  // Drop every decoded key and partial sequence (the failure report's flush).
  void clear();

  // What the decoder holds right now, to show that it stays bounded.
  std::size_t heldSequenceBytes() const { return params_.size(); }
  std::size_t queuedKeys() const { return keys_.size(); }

 private:
  enum class State {
    Ground,
    Esc,        // after Esc: a key of its own, or the start of a sequence
    EscEsc,     // Esc Esc: two Esc keys, or a meta-prefixed sequence (rxvt Alt+arrow)
    Csi,        // Esc [
    LinuxFKey,  // Esc [ [
    Ss3,        // Esc O
    Mouse,      // Esc [ M and its three raw bytes
    String,     // OSC, DCS, APC, PM, SOS: skipped through BEL or ST
    StringEsc,  // Esc inside a string: ST, or a new sequence
    Utf8,       // inside a multi-byte character
  };

  // One byte in the current state; false when the state was abandoned and the byte must be
  // read again from the state it left.
  bool step(std::uint8_t b);
  bool ground(std::uint8_t b);
  bool escape(std::uint8_t b);
  bool escapeEscape(std::uint8_t b);
  bool csi(std::uint8_t b);
  bool linuxFKey(std::uint8_t b);
  bool ss3(std::uint8_t b);
  bool mouse();
  bool string(std::uint8_t b);
  bool stringEscape(std::uint8_t b);
  bool utf8(std::uint8_t b);
  void eightBit(std::uint8_t b);

  void startUtf8(std::uint8_t lead);
  void startSequence(State state);
  void keepParam(std::uint8_t b);
  void finishCsi(std::uint8_t final);
  void finishSs3(std::uint8_t final);
  void finishSequence(std::optional<std::string> key, char introducer, std::uint8_t final);
  void pushExtra(std::string_view sequence);
  void finishCharacter();
  void toGround();

  void push(Key key);
  void pushText(std::string text) { push({Key::Kind::Text, std::move(text)}); }

  Charset charset_;
  State state_ = State::Ground;
  bool meta_ = false;        // the sequence or character in progress came after a meta Esc
  bool afterCr_ = false;     // the previous byte was a CR, so an LF now is the same Enter
  std::string params_;       // parameter and intermediate bytes of the CSI or SS3 in progress
  bool overflow_ = false;    // params_ hit kMaxSequenceBytes: drop the sequence when it ends
  int mouseLeft_ = 0;        // raw bytes of an X10 mouse report still to skip
  char32_t codePoint_ = 0;   // the multi-byte character so far
  int utf8Left_ = 0;         // its continuation bytes still to come
  std::uint8_t utf8Low_ = 0x80, utf8High_ = 0xBF;  // the range the next one must lie in
  std::deque<Key> keys_;
  std::map<std::string, std::string, std::less<>> extraKeys_;
};

}  // namespace ruk
