#include "web/web_winners.hpp"

#include <emscripten.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "records/winners_file.hpp"

// The page's side (winners-store.mjs): loadWinners(supplied) gives the stored bytes, filling
// the store from `supplied` where it holds none; storeWinners(bytes) keeps them for good;
// lockWinners(ms) takes the lock that every tab of the site shares, false when another
// holder kept it that long (0: at once); unlockWinners() gives it back.

// Copies the stored file to `path`; 0 when done.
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

// Stores the bytes of the file at `path`; 0 when done.
EM_ASYNC_JS(int, ruk_store_push, (const char* path), {
  try {
    await Module.rukPage.storeWinners(FS.readFile(UTF8ToString(path)));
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

std::string& storedPath() {
  static std::string path;
  return path;
}

int openFresh(const char* path, int flags, mode_t mode) {
  if ((flags & O_ACCMODE) == O_RDONLY && storedPath() == path && ruk_store_pull(path, kSuppliedFile) != 0) {
    errno = EIO;
    return -1;
  }
  return ::open(path, flags, mode);
}

int renameStored(const char* from, const char* to) {
  if (storedPath() == to && ruk_store_push(from) != 0) {
    errno = EIO;
    return -1;
  }
  return ::rename(from, to);
}

// Where the game locks the winners file, every tab of the site takes the browser's lock, only
// if it is free: the game asks with LOCK_NB and waits itself, reading keys between tries.
int lockInBrowser(int /*fd*/, int operation) {
  if (operation & LOCK_UN) {
    ruk_store_unlock();
    return 0;
  }
  if (ruk_store_try_lock() != 0) {
    errno = EWOULDBLOCK;
    return -1;
  }
  return 0;
}

}  // namespace

void keepWinnersInBrowserStorage(const std::string& path) {
  storedPath() = path;
  WinnersFileCalls& calls = winnersFileCalls();
  calls.open = openFresh;
  calls.rename = renameStored;
  calls.flock = lockInBrowser;
}

}  // namespace ruk
