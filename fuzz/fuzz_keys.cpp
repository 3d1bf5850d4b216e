// The key decoder on any bytes, split into reads of any size, with the lone-Esc timeout
// expiring at any point.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/key_decoder.hpp"

namespace {

constexpr std::size_t kMaxRead = 32;  // bytes per simulated read()

// A key's text is one code page 437 byte, or NUL and a scan code; never raw terminal bytes.
void checkKey(const ruk::Key& key) {
  if (key.kind != ruk::Key::Kind::Text) return;
  const std::string& t = key.text;
  const bool single = t.size() == 1;
  const bool extended = t.size() == 2 && t[0] == '\0';
  if (!single && !extended) std::abort();
}

void drain(ruk::KeyDecoder& decoder, std::string* plain) {
  ruk::Key key;
  while (decoder.next(key)) {
    checkKey(key);
    if (plain) *plain += key.kind == ruk::Key::Kind::Text ? key.text : std::string("?");
  }
}

// Anything fed in any splits and with any timeouts.
void anyBytes(FuzzedDataProvider& in) {
  ruk::KeyDecoder decoder;
  while (in.remaining_bytes() > 0) {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
      case 0:
      case 1:
        decoder.feed(in.ConsumeBytesAsString(in.ConsumeIntegralInRange<std::size_t>(1, kMaxRead)));
        break;
      case 2:
        decoder.expire();
        // After the timeout nothing is left half-decided.
        if (decoder.pending()) std::abort();
        break;
      default:
        drain(decoder, nullptr);
        break;
    }
    if (decoder.heldSequenceBytes() > ruk::KeyDecoder::kMaxSequenceBytes) std::abort();
    if (decoder.queuedKeys() > ruk::KeyDecoder::kMaxQueuedKeys + ruk::KeyDecoder::kControlKeyReserve) std::abort();
  }
  decoder.expire();
  drain(decoder, nullptr);
}

// Printable ASCII, however it is split, comes out as itself, one key per byte.
void printable(const std::uint8_t* data, std::size_t size) {
  constexpr int kFirst = 0x20, kCount = 0x7F - 0x20;
  std::string text;
  for (std::size_t i = 0; i < size; ++i) text += static_cast<char>(kFirst + data[i] % kCount);
  ruk::KeyDecoder decoder;
  std::string got;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t n = 1 + (data[at] % kMaxRead);
    decoder.feed(std::string_view(text).substr(at, n));
    at += n;
    if (data[at % size] & 1) drain(decoder, &got);
  }
  drain(decoder, &got);
  if (decoder.pending() || got != text) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  anyBytes(in);
  if (size > 0) printable(data, size);
  return 0;
}
