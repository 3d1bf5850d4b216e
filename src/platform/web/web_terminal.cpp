#include "platform/web/web_terminal.hpp"

#include <emscripten.h>

#include <chrono>
#include <string>

// The page's side (page.mjs) is Module.rukPage: write(bytes), takeInput() giving the bytes
// typed since the last call, waitInput(ms) resolving when input comes or after ms (never
// when ms < 0).

EM_JS(void, ruk_page_write, (const char* data, int size), {
  Module.rukPage.write(HEAPU8.slice(data, data + size));
});

// Copies up to `capacity` waiting input bytes to `buffer`; returns how many.
EM_JS(int, ruk_page_take_input, (char* buffer, int capacity), {
  const bytes = Module.rukPage.takeInput(capacity);
  HEAPU8.set(bytes, buffer);
  return bytes.length;
});

EM_ASYNC_JS(void, ruk_page_wait_input, (double milliseconds), {
  await Module.rukPage.waitInput(milliseconds);
});

namespace ruk {

namespace {

constexpr int kReadChunk = 4096;

std::string takeInput() {
  std::string bytes;
  char chunk[kReadChunk];
  for (;;) {
    const int n = ruk_page_take_input(chunk, kReadChunk);
    bytes.append(chunk, static_cast<size_t>(n));
    if (n < kReadChunk) return bytes;
  }
}

}  // namespace

void WebTerminal::write(std::string_view bytes) {
  ruk_page_write(bytes.data(), static_cast<int>(bytes.size()));
}

std::string WebTerminal::read(std::optional<Duration> timeout) {
  std::string bytes = takeInput();
  if (!bytes.empty() || (timeout && *timeout <= Duration::zero())) return bytes;
  const double ms = timeout ? std::chrono::duration<double, std::milli>(*timeout).count() : -1.0;
  ruk_page_wait_input(ms);
  return takeInput();
}

}  // namespace ruk
