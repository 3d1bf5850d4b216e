// Placeholder: one key per byte. Being replaced by the real decoder.
#include "console/key_decoder.hpp"

namespace ruk {

void KeyDecoder::feed(std::string_view bytes) {
  bytes_ += bytes;
  decode();
}
bool KeyDecoder::pending() const { return false; }
void KeyDecoder::expire() {}
bool KeyDecoder::next(Key& key) {
  if (keys_.empty()) return false;
  key = keys_.front();
  keys_.pop_front();
  return true;
}
void KeyDecoder::clear() {
  bytes_.clear();
  keys_.clear();
}
void KeyDecoder::decode() {
  for (char c : bytes_) {
    if (c == 3) keys_.push_back({Key::Kind::Break, ""});
    else keys_.push_back({Key::Kind::Text, std::string(1, c == '\n' ? '\r' : c)});
  }
  bytes_.clear();
}

}  // namespace ruk
