// The key decoder on any bytes, split into reads of any size, with the lone-Esc timeout
// expiring at any point; and on streams built from known key sequences, unknown sequences and
// plain text, whose keys are known in advance.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/key_decoder.hpp"

namespace {

using namespace std::string_view_literals;
using ruk::Key;

constexpr std::size_t kMaxRead = 32;  // bytes per simulated read()

// The PC scan codes of the keys a terminal can send: arrows, Home/End/PgUp/PgDn, Ins/Del and
// F1-F12, alone and with Shift, Ctrl and Alt; Shift+Tab (0x0F) and Ctrl+@ (0x03).
bool knownScanCode(std::uint8_t c) {
  struct Range {
    std::uint8_t first, last;
  };
  constexpr Range kRanges[] = {{0x03, 0x03}, {0x0F, 0x0F}, {0x3B, 0x44}, {0x47, 0x49}, {0x4B, 0x4B},
                               {0x4D, 0x4D}, {0x4F, 0x53}, {0x54, 0x71}, {0x73, 0x77}, {0x84, 0x8D},
                               {0x91, 0x93}, {0x97, 0x99}, {0x9B, 0x9B}, {0x9D, 0x9D}, {0x9F, 0xA3}};
  for (const Range& r : kRanges) {
    if (c >= r.first && c <= r.last) return true;
  }
  return false;
}

// A key's text is one code page 437 byte or NUL and a known scan code; never a raw terminal
// byte that a key of its own stands for (LF is Enter, ^C and ^Z act). DEL comes through as
// Backspace, so a key 0x7F is the house ⌂ typed as itself, the code page byte it stands on.
void checkKey(const Key& key) {
  const std::string& t = key.text;
  if (key.kind != Key::Kind::Text) {
    if (!t.empty()) std::abort();
    return;
  }
  if (t.size() == 2 && t[0] == '\0') {
    if (!knownScanCode(static_cast<std::uint8_t>(t[1]))) std::abort();
    return;
  }
  if (t.size() != 1) std::abort();
  switch (t[0]) {
    case '\0': case '\x03': case '\n': case '\x1a': std::abort();
    default: break;
  }
}

void drain(ruk::KeyDecoder& decoder, std::vector<Key>* keys) {
  Key key;
  while (decoder.next(key)) {
    checkKey(key);
    if (keys) keys->push_back(key);
  }
}

// No byte gives more than one key, but for the Esc bytes a sequence held back before it (Esc
// Esc then a control byte is three keys): what waits is bounded by what was fed.
constexpr std::size_t kHeldBackEscs = 2;

void checkBounded(const ruk::KeyDecoder& decoder, std::size_t fedSinceDrain) {
  if (decoder.heldSequenceBytes() > ruk::KeyDecoder::kMaxSequenceBytes) std::abort();
  if (decoder.queuedKeys() > fedSinceDrain + kHeldBackEscs) std::abort();
}

// Anything fed in any splits and with any timeouts, in any of the character sets.
void anyBytes(FuzzedDataProvider& in) {
  constexpr ruk::Charset kCharsets[] = {ruk::Charset::Utf8, ruk::Charset::Latin1, ruk::Charset::Latin9,
                                        ruk::Charset::Ascii};
  ruk::KeyDecoder decoder(in.PickValueInArray(kCharsets));
  std::size_t fed = 0;
  while (in.remaining_bytes() > 0) {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
      case 0:
      case 1: {
        const std::string bytes = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<std::size_t>(1, kMaxRead));
        decoder.feed(bytes);
        fed += bytes.size();
        break;
      }
      case 2:
        decoder.expire();
        // After the timeout nothing is left half-decided.
        if (decoder.pending()) std::abort();
        break;
      default:
        drain(decoder, nullptr);
        fed = 0;
        break;
    }
    checkBounded(decoder, fed);
  }
  decoder.expire();
  drain(decoder, nullptr);
}

// --- streams of known parts ---------------------------------------------------------------

Key text(std::string_view t) { return {Key::Kind::Text, std::string(t)}; }

struct KnownKey {
  std::string_view bytes;
  std::vector<Key> keys;
};

// What terminals send for the keys, and what the console must make of it.
const std::vector<KnownKey>& knownKeys() {
  static const std::vector<KnownKey> table = {
      {"\x1b[A"sv, {text("\0H"sv)}},      {"\x1bOA"sv, {text("\0H"sv)}},
      {"\x1b[B"sv, {text("\0P"sv)}},      {"\x1bOB"sv, {text("\0P"sv)}},
      {"\x1b[D"sv, {text("\0K"sv)}},      {"\x1bOD"sv, {text("\0K"sv)}},
      {"\x1b[C"sv, {text("\0M"sv)}},      {"\x1bOC"sv, {text("\0M"sv)}},
      {"\x1b[H"sv, {text("\0G"sv)}},      {"\x1b[1~"sv, {text("\0G"sv)}},
      {"\x1b[7~"sv, {text("\0G"sv)}},     {"\x1b[F"sv, {text("\0O"sv)}},
      {"\x1b[4~"sv, {text("\0O"sv)}},     {"\x1b[8~"sv, {text("\0O"sv)}},
      {"\x1b[2~"sv, {text("\0R"sv)}},     {"\x1b[3~"sv, {text("\0S"sv)}},
      {"\x1b[1;5F"sv, {text("\0u"sv)}},   {"\x1b[4;5~"sv, {text("\0u"sv)}},
      {"\x1b[8^"sv, {text("\0u"sv)}},     {"\x1b[5~"sv, {text("\0I"sv)}},
      {"\x1b[6~"sv, {text("\0Q"sv)}},     {"\x1bOP"sv, {text("\0;"sv)}},
      {"\x1b[11~"sv, {text("\0;"sv)}},    {"\x1b[[A"sv, {text("\0;"sv)}},
      {"\x1b[[E"sv, {text("\0?"sv)}},     {"\x1b[15~"sv, {text("\0?"sv)}},
      {"\x1b[21~"sv, {text("\0D"sv)}},    {"\x1b[23~"sv, {text("\0\x85"sv)}},
      {"\x1b[24~"sv, {text("\0\x86"sv)}}, {"\x1b[Z"sv, {text("\0\x0F"sv)}},
      {"\x1bOM"sv, {text("\r"sv)}},       {"\r\n"sv, {text("\r"sv)}},
      {"\r"sv, {text("\r"sv)}},           {"\x7f"sv, {text("\b"sv)}},
      {"\x08"sv, {text("\b"sv)}},         {"\t"sv, {text("\t"sv)}},
      {"\xc3\xa4"sv, {text("\x84"sv)}},   {"\xc3\xb6"sv, {text("\x94"sv)}},
      {"\xc3\x84"sv, {text("\x8E"sv)}},   {"\xc3\x96"sv, {text("\x99"sv)}},
      {"\xe2\x96\x88"sv, {text("\xDB"sv)}},
      {"\xe2\x82\xac"sv, {Key{Key::Kind::Unmappable, ""}}},
      {"\x03"sv, {Key{Key::Kind::Break, ""}}},
      {"\x1a"sv, {Key{Key::Kind::Suspend, ""}}},
      {"\x1b[99~"sv, {}},                 {"\x1b[1;2P"sv, {text("\0\x54"sv)}},  // Shift+F1
      // st's Delete, Insert, Ctrl+End, Shift+Home and Shift+End in its default mode.
      {"\x1b[P"sv, {text("\0S"sv)}},      {"\x1b[4h"sv, {text("\0R"sv)}},
      {"\x1b[J"sv, {text("\0u"sv)}},      {"\x1b[2J"sv, {text("\0G"sv)}},
      {"\x1b[K"sv, {text("\0O"sv)}},
  };
  return table;
}

// Finals that end a CSI sequence naming no key (J, K and h name st's keys with some parameters).
constexpr std::string_view kUnknownFinals = "GLTUXefgijklmnqrstxyz{|}"sv;
constexpr std::string_view kParamBytes = "0123456789;:?<=> !#%&'()*+,-./"sv;

// One part of the stream: its bytes, the keys it must give, and whether it needs the lone-Esc
// timeout behind it.
struct Part {
  std::string bytes;
  std::vector<Key> keys;
  bool timeoutAfter = false;
};

Part nextPart(FuzzedDataProvider& in) {
  Part p;
  switch (in.ConsumeIntegralInRange<int>(0, 6)) {
    case 0: {  // printable ASCII comes out as itself
      const char c = static_cast<char>(in.ConsumeIntegralInRange<int>(0x20, 0x7E));
      p.bytes = std::string(1, c);
      p.keys = {text(p.bytes)};
      break;
    }
    case 1: {
      const auto& table = knownKeys();
      const KnownKey& k = table[in.ConsumeIntegralInRange<std::size_t>(0, table.size() - 1)];
      p.bytes = std::string(k.bytes);
      p.keys = k.keys;
      break;
    }
    case 2: {  // an unknown CSI sequence is dropped whole
      p.bytes = "\x1b[";
      const std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, 80);
      for (std::size_t i = 0; i < n; ++i) {
        p.bytes += kParamBytes[in.ConsumeIntegralInRange<std::size_t>(0, kParamBytes.size() - 1)];
      }
      p.bytes += kUnknownFinals[in.ConsumeIntegralInRange<std::size_t>(0, kUnknownFinals.size() - 1)];
      break;
    }
    case 3: {  // a string (OSC, DCS, APC, PM, SOS) is skipped through BEL or ST
      constexpr std::string_view kIntroducers = "]P_^X"sv;
      p.bytes = "\x1b";
      p.bytes += kIntroducers[in.ConsumeIntegralInRange<std::size_t>(0, kIntroducers.size() - 1)];
      const std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, 40);
      for (std::size_t i = 0; i < n; ++i) p.bytes += static_cast<char>(in.ConsumeIntegralInRange<int>(0x20, 0x7E));
      p.bytes += in.ConsumeBool() ? "\x07" : "\x1b\\";
      break;
    }
    case 4: {  // an X10 mouse report and its three raw bytes
      p.bytes = "\x1b[M";
      for (int i = 0; i < 3; ++i) p.bytes += static_cast<char>(in.ConsumeIntegralInRange<int>(0x20, 0xFF));
      break;
    }
    case 5:  // Esc alone, once the timeout has passed
      p.bytes = "\x1b";
      p.keys = {text("\x1b")};
      p.timeoutAfter = true;
      break;
    default:  // a line feed is Enter, unless it follows a carriage return
      p.bytes = "\n";
      p.keys = {text("\r")};
      break;
  }
  return p;
}

// Feeds `bytes` in reads of any size, taking the keys as they come.
void feedSplit(FuzzedDataProvider& in, ruk::KeyDecoder& decoder, const std::string& bytes, std::vector<Key>& got) {
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t n = in.ConsumeIntegralInRange<std::size_t>(1, kMaxRead);
    decoder.feed(std::string_view(bytes).substr(at, n));
    at += n;
    drain(decoder, &got);
    checkBounded(decoder, 0);
  }
}

void knownParts(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  ruk::KeyDecoder decoder;
  std::vector<Key> want, got;
  std::string unfed;
  bool afterCr = false;
  constexpr int kMaxParts = 256;
  for (int i = 0; i < kMaxParts && in.remaining_bytes() > 0; ++i) {
    Part p = nextPart(in);
    if (afterCr && p.bytes == "\n") p.keys.clear();
    afterCr = p.bytes.back() == '\r';
    unfed += p.bytes;
    want.insert(want.end(), p.keys.begin(), p.keys.end());
    if (p.timeoutAfter) {
      feedSplit(in, decoder, unfed, got);
      unfed.clear();
      decoder.expire();
      drain(decoder, &got);
    }
  }
  feedSplit(in, decoder, unfed, got);
  // Every part is whole, so nothing may be left waiting for more.
  if (decoder.pending()) std::abort();
  if (got != want) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  anyBytes(in);
  knownParts(data, size);
  return 0;
}
