#include "platform/web/web_winners.hpp"

#include <emscripten.h>

#include <cstdio>
#include <memory>

#include "base/failure.hpp"
#include "platform/platform.hpp"
#include "winners/winners_file.hpp"

// The page's side (winners-store.mjs): loadWinners(supplied) gives the stored bytes, filling
// the store from `supplied` where it holds none; storeWinners(bytes) keeps them for good;
// lockWinners(ms) takes the lock that every tab of the site shares, false when another
// holder kept it that long (0: at once); unlockWinners() gives it back.

// Copies the stored file to `path` in the module's memory; 0 when done.
EM_ASYNC_JS(int, ruk_store_pull, (const char* path, const char* supplied), {
  try {
    const bytes = await Module.rukPage.loadWinners(FS.readFile(UTF8ToString(supplied)));
    FS.writeFile(UTF8ToString(path), bytes);
    return 0;
  } catch (e) {
    console.error("ruk: the stored winners cannot be read:", e);
    return -1;
  }
});

// Stores `size` bytes from `data`; 0 when done.
EM_ASYNC_JS(int, ruk_store_push, (const char* data, int size), {
  try {
    await Module.rukPage.storeWinners(HEAPU8.slice(data, data + size));
    return 0;
  } catch (e) {
    console.error("ruk: the winners cannot be stored:", e);
    return -1;
  }
});

// Takes the lock if it is free, without waiting; 0 when taken.
EM_ASYNC_JS(int, ruk_store_try_lock, (), {
  return (await Module.rukPage.lockWinners(0)) ? 0 : -1;
});

EM_JS(void, ruk_store_unlock, (), { Module.rukPage.unlockWinners(); });

namespace ruk {

namespace {

// Built into the module beside the game, as the installed game has it beside the binary.
constexpr const char* kSuppliedFile = "/usr/share/ruk/ruk.vek";
constexpr std::size_t kReadChunkBytes = 4096;

std::string& storedPath() {
  static std::string path;
  return path;
}

// Read with C's files: <fstream> would bring the stream library's locales into the module,
// more than doubling it.
class FileBytes : public ByteSource {
 public:
  explicit FileBytes(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {}
  ~FileBytes() override {
    if (file_) std::fclose(file_);
  }
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  bool good() const { return file_ != nullptr; }
  bool next(std::string& chunk) override {
    chunk.resize(kReadChunkBytes);
    chunk.resize(std::fread(chunk.data(), 1, chunk.size(), file_));
    return !chunk.empty();
  }

 private:
  std::FILE* file_;
};

class BrowserLock : public WinnersStore::Lock {
 public:
  ~BrowserLock() override { ruk_store_unlock(); }
};

// Every tab of the site shares the browser's lock; a load takes the stored file afresh, and a
// save counts as done once the browser's storage has it.
class BrowserWinnersStore : public WinnersStore {
 public:
  std::unique_ptr<ByteSource> open(const std::string& path, KeyWatch&) override {
    if (path != storedPath() || ruk_store_pull(path.c_str(), kSuppliedFile) != 0) {
      throw Failure(winners_report::kFileNotFound, winners_location::kLoadOpen);
    }
    auto bytes = std::make_unique<FileBytes>(path);
    if (!bytes->good()) throw Failure(winners_report::kFileNotFound, winners_location::kLoadOpen);
    return bytes;
  }

  std::unique_ptr<Lock> tryLock(const std::string&) override {
    if (ruk_store_try_lock() != 0) return nullptr;
    return std::make_unique<BrowserLock>();
  }

  void replace(const std::string& path, std::string_view bytes) override {
    if (path != storedPath() || ruk_store_push(bytes.data(), static_cast<int>(bytes.size())) != 0) {
      throw Failure(winners_report::kTooManyFiles, winners_location::kSaveRename);
    }
  }
};

}  // namespace

void keepWinnersInBrowserStorage(const std::string& path) { storedPath() = path; }

WinnersStore& winnersStore() {
  static BrowserWinnersStore store;
  return store;
}

}  // namespace ruk
