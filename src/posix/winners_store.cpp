#include "records/winners_file.hpp"

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <system_error>

#include "console/failure.hpp"
#include "records/fd.hpp"
#include "records/new_file.hpp"

namespace ruk {

namespace {

constexpr char kCtrlZ = '\x1A';
constexpr char kQuote = '"';
constexpr char kApostrophe = '\'';
constexpr char kTab = '\t';
constexpr std::string_view kLineEnd = "\r\n";
constexpr mode_t kNewFileMode = 0644;
constexpr mode_t kPermissionBits = 07777;
constexpr mode_t kAnyWriteBit = 0222;
constexpr size_t kReadChunkBytes = 4096;
// How often a load looks at the keyboard and the signals: Ctrl+C acts well within a blink, and
// one look (a poll with no wait) is cheap beside the chunks read meanwhile.
constexpr Duration kLoadInputEvery = std::chrono::milliseconds(20);
// A name is typed in at most 255 characters; an item far longer is a damaged or planted file, and
// keeping it whole would let one file take all memory. Its bytes beyond this are dropped, as NUL
// bytes are, so every item after it is read as ever.
constexpr size_t kMaxItemBytes = 64 * 1024;
// An in-place rewrite keeps the old file this far to put it back: ten items at their bound and
// more. Of a longer (damaged or planted) file, the bytes past it that a cut took return as NULs,
// which the reader drops.
constexpr size_t kMaxKeptOldBytes = 1024 * 1024;
constexpr int kMaxLinkHops = 40;  // as many links as the kernel follows in one path
// A game holds the lock for a few milliseconds; one that holds it this long has hung.
constexpr Duration kLockPatience = std::chrono::seconds(10);
constexpr Duration kLockRetry = std::chrono::milliseconds(20);

constexpr const char* kFileNotFound = "File not found";
constexpr const char* kPastEnd = "Input past end of file";
constexpr const char* kAccessError = "Path/File access error";
constexpr const char* kPermissionDenied = "Permission denied";
constexpr const char* kTooManyFiles = "Too many files";
constexpr const char* kDiskFull = "Disk full";

// ---- Reading items ----

// The file's bytes as the reader asks for them, so a load reads only as far as its ten items.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Replaces `chunk` with the next bytes; false, with `chunk` empty, at the end.
  virtual bool next(std::string& chunk) = 0;
};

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
    if (atEnd()) throw Failure(kPastEnd, winners_location::kParse);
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

#ifndef _WIN32
// ---- Files ----

// The report for a failed call: the access and busy errors are named alike on load and save;
// any other error gets `otherwise`.
const char* messageFor(int err, const char* otherwise) {
  switch (err) {
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return kAccessError;
    case EBUSY:
    case ETXTBSY:
    case EAGAIN:
      return kPermissionDenied;
    default:
      return otherwise;
  }
}

const char* loadMessage(int err) { return messageFor(err, kFileNotFound); }

// Otherwise there was no free entry, handle or space to create the file.
const char* saveMessage(int err) { return messageFor(err, kTooManyFiles); }

std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// ---- Loading ----

// The file's bytes in chunks. Between chunks the load looks at the keyboard and the signals now
// and then, so a file that takes long to read (huge, or on a slow disk) never holds up Ctrl+C or
// a SIGTERM. A hole of a sparse file is not read at all: it comes as one NUL byte, which the item
// rules treat exactly as any run of NULs (they drop each one, and one ends a run of blanks or
// stands after a closing quote as a run would), so a file of a terabyte of holes ends at once.
class FileBytes : public ByteSource {
 public:
  FileBytes(int fd, Console& console) : fd_(fd), console_(console), lastLook_(console.now()) {}

  bool next(std::string& chunk) override {
    lookAtInput();
    if (passHole()) {
      chunk.assign(1, '\0');
      return true;
    }
    const off_t left = dataEnd_ - pos_;
    if (left == 0) {  // no data and no hole left: the end
      chunk.clear();
      return false;
    }
    chunk.resize(left < static_cast<off_t>(kReadChunkBytes) ? static_cast<size_t>(left) : kReadChunkBytes);
    for (;;) {
      const ssize_t n = winnersFileCalls().read(fd_, chunk.data(), chunk.size());
      if (n >= 0) {
        chunk.resize(static_cast<size_t>(n));
        pos_ += n;
        return n > 0;
      }
      const int err = errno;
      if (err != EINTR) throw Failure(loadMessage(err), winners_location::kLoadRead);
    }
  }

 private:
  static constexpr off_t kUnknownEnd = std::numeric_limits<off_t>::max();

  void lookAtInput() {
    const Duration now = console_.now();
    if (now - lastLook_ < kLoadInputEvery) return;
    lastLook_ = now;
    console_.takeInput();
  }

  // At the end of a run of data, finds the next one; true when a hole lay between. Where the
  // file system does not tell data from holes, every byte is read.
  bool passHole() {
#ifdef SEEK_DATA
    if (pos_ < dataEnd_) return false;
    const WinnersFileCalls& calls = winnersFileCalls();
    const off_t data = calls.lseek(fd_, pos_, SEEK_DATA);
    if (data < 0) {
      const int err = errno;
      dataEnd_ = kUnknownEnd;
      if (err != ENXIO) return false;
      // No data from here on: what is left, if anything, is a hole up to the end.
      const off_t end = calls.lseek(fd_, 0, SEEK_END);
      if (end <= pos_) {
        dataEnd_ = pos_;
        return false;
      }
      pos_ = dataEnd_ = end;
      return true;
    }
    const off_t hole = calls.lseek(fd_, data, SEEK_HOLE);
    dataEnd_ = hole > data ? hole : kUnknownEnd;
    if (calls.lseek(fd_, data, SEEK_SET) != data) {
      const int err = errno;
      throw Failure(loadMessage(err), winners_location::kLoadRead);
    }
    const bool passed = data > pos_;
    pos_ = data;
    return passed;
#else
    return false;
#endif
  }

  int fd_;
  Console& console_;
  Duration lastLook_;
  off_t pos_ = 0;  // where the next read starts
#ifdef SEEK_DATA
  off_t dataEnd_ = 0;  // where the run of data being read ends: a hole or the end of the file
#else
  off_t dataEnd_ = kUnknownEnd;
#endif
};

Winners readWinnersFile(const std::string& path, Console& console) {
  // Non-blocking open, so a FIFO of that name cannot hang the game before it is refused.
  const int fd = winnersFileCalls().open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0);
  if (fd < 0) {
    const int err = errno;
    throw Failure(loadMessage(err), winners_location::kLoadOpen);
  }
  Fd file(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int err = errno;
    throw Failure(loadMessage(err), winners_location::kLoadOpen);
  }
  // A directory, FIFO or device is no winners file (and /dev/zero would never end).
  if (!S_ISREG(info.st_mode)) throw Failure(kAccessError, winners_location::kLoadOpen);
  FileBytes bytes(fd, console);
  return readItems(bytes);
}

// ---- Where the save goes ----

// The kernel's rule for protected symlinks: in a sticky folder that anyone may write, a link
// is followed only when it belongs to the one who follows it or to the folder's owner, so no
// other user can plant a winners file that points at a file of the player's.
bool mayFollow(const std::string& link, const struct stat& linkInfo) {
  struct stat folder {};
  if (::stat(directoryOf(link).c_str(), &folder) != 0) return false;
  const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
  return !shared || linkInfo.st_uid == ::geteuid() || linkInfo.st_uid == folder.st_uid;
}

// The file a save replaces: a symbolic link is followed, each link in turn by the rule above,
// so the file it points to is replaced, not the link. Refused as an access error.
std::string saveTarget(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops <= kMaxLinkHops; ++hops) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    if (!mayFollow(current, info)) throw Failure(kAccessError, winners_location::kSaveTarget);
    std::string to(PATH_MAX, '\0');
    const ssize_t n = ::readlink(current.c_str(), to.data(), to.size());
    if (n < 0 || static_cast<size_t>(n) >= to.size()) throw Failure(kAccessError, winners_location::kSaveTarget);
    to.resize(static_cast<size_t>(n));
    current = to.front() == '/' ? to : directoryOf(current) + "/" + to;
  }
  throw Failure(kAccessError, winners_location::kSaveTarget);  // a loop of links
}

struct TargetInfo {
  bool exists = false;
  mode_t mode = kNewFileMode;
  uid_t owner = 0;
  gid_t group = 0;
};

// Refuses what may not be replaced. Root passes every access test, so a file with no write
// bit for anyone also counts as read-only.
TargetInfo checkTarget(const std::string& target) {
  struct stat info {};
  if (::lstat(target.c_str(), &info) != 0) {
    const int err = errno;
    if (err == ENOENT) return {};
    throw Failure(saveMessage(err), winners_location::kSaveTarget);
  }
  if (!S_ISREG(info.st_mode)) throw Failure(kAccessError, winners_location::kSaveTarget);
  if (winnersFileCalls().access(target.c_str(), W_OK) != 0) {
    const int err = errno;
    throw Failure(saveMessage(err), winners_location::kSaveTarget);
  }
  if ((info.st_mode & kAnyWriteBit) == 0) {
    throw Failure(kAccessError, winners_location::kSaveTarget);
  }
  return {true, static_cast<mode_t>(info.st_mode & kPermissionBits), info.st_uid, info.st_gid};
}

// ---- The lock ----

// Held across load, shift and save, so two games never lose a winner. It is taken on the
// folder the winners file lives in: every game that writes the file shares that folder, nobody
// can plant it or switch it off, and no lock file is made or left behind. (The save renames a
// new file over the old one, so a lock on the file itself would stay on the replaced file.)
class WinnersLock {
 public:
  WinnersLock(const std::string& folder, Console& console) {
    const WinnersFileCalls& calls = winnersFileCalls();
    const int fd = calls.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY, 0);
    if (fd < 0) {
      const int err = errno;
      throw Failure(openMessage(err), winners_location::kLock);
    }
    fd_ = std::make_unique<Fd>(fd);
    // The wait watches the keyboard and the signals, so Ctrl+C or a SIGTERM ends it at once;
    // a holder that never lets go ends it after a while as a sharing violation.
    const Duration giveUp = console.now() + kLockPatience;
    while (calls.flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int err = errno;
      if (err == EINTR) continue;
      // No lock to be had here at all: saving unlocked could lose another game's winner.
      if (err != EWOULDBLOCK || console.now() >= giveUp) throw Failure(kPermissionDenied, winners_location::kLock);
      console.idleUntil(std::min(console.now() + kLockRetry, giveUp));
    }
  }
  WinnersLock(const WinnersLock&) = delete;
  WinnersLock& operator=(const WinnersLock&) = delete;
  // Given back by name before the folder closes, so that a lock which is not the folder's own
  // (the browser's, in a web page) is given back too, on a failure as well.
  ~WinnersLock() { (void)winnersFileCalls().flock(fd_->get(), LOCK_UN); }

 private:
  // A folder that is gone or cannot be read: reported as its file would be.
  static const char* openMessage(int err) {
    if (err == EMFILE || err == ENFILE) return kTooManyFiles;
    return messageFor(err, err == ENOENT || err == ENOTDIR ? kFileNotFound : kAccessError);
  }

  std::unique_ptr<Fd> fd_;  // closing it drops the lock too
};

// ---- Temporary files ----

// Left by a game that no longer runs (killed in the middle of a save, or of the data folder's
// first copy, say): removed under the lock, when no other game can be saving into the folder.
void removeStaleTempFiles(const std::string& target) {
  const std::string folder = directoryOf(target);
  const std::string prefix = tempPrefix(target);
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (!name.starts_with(prefix)) continue;
    const std::string_view rest = name.substr(prefix.size());
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    if (error != std::errc{} || end == rest.data() || *end != '.' || pid <= 0) continue;
    if (pid != ::getpid() && !(::kill(pid, 0) != 0 && errno == ESRCH)) continue;
    (void)::unlink((folder + "/" + std::string(name)).c_str());  // a link is removed, not followed
  }
}

// The umask must not narrow an existing file's mode, and a save by root must not take the
// file away from its owner. Both best-effort: the winners are safe either way.
void keepOwnership(int fd, const TargetInfo& info) {
  if (!info.exists) return;
  (void)::fchmod(fd, info.mode);
  if (info.owner != ::geteuid() || info.group != ::getegid()) (void)::fchown(fd, info.owner, info.group);
}

// The new file beside the target. Nothing when the folder may not be written in (then only an
// in-place rewrite can save).
std::unique_ptr<NewFile> createTemp(const std::string& target, const TargetInfo& info) {
  int err = 0;
  std::unique_ptr<NewFile> temp = NewFile::create(target, info.mode, err);
  if (temp) {
    keepOwnership(temp->fd(), info);
    return temp;
  }
  if ((err == EACCES || err == EPERM) && info.exists) return nullptr;
  throw Failure(saveMessage(err), winners_location::kSaveCreate);  // EEXIST: no free name
}

// An error, or no progress at all: the bytes do not reach the disk.
void writeOrFail(int fd, std::string_view bytes) {
  if (writeAll(fd, bytes) != 0) throw Failure(kDiskFull, winners_location::kSaveWrite);
}

void syncOrFail(int fd) {
  if (syncFile(fd) != 0) throw Failure(kDiskFull, winners_location::kSaveSync);
}

// ---- Rewriting in place ----

// Reads up to `size` bytes from the start of `fd`.
std::string readPrefix(int fd, size_t size) {
  const WinnersFileCalls& calls = winnersFileCalls();
  if (calls.lseek(fd, 0, SEEK_SET) != 0) throw Failure(kAccessError, winners_location::kSaveInPlace);
  std::string bytes(size, '\0');
  size_t got = 0;
  while (got < size) {
    const ssize_t n = calls.read(fd, bytes.data() + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw Failure(kAccessError, winners_location::kSaveInPlace);
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

void writeAt0AndCut(int fd, std::string_view bytes) {
  const WinnersFileCalls& calls = winnersFileCalls();
  if (calls.lseek(fd, 0, SEEK_SET) != 0) throw Failure(kDiskFull, winners_location::kSaveInPlace);
  writeOrFail(fd, bytes);
  syncOrFail(fd);
  if (calls.ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) throw Failure(kDiskFull, winners_location::kSaveInPlace);
  syncOrFail(fd);
}

// Best-effort: the first failure is the one to report. The length is set back whatever
// happened, since the cut may already have been made.
void putBack(int fd, std::string_view old, off_t oldSize) {
  const WinnersFileCalls& calls = winnersFileCalls();
  if (calls.lseek(fd, 0, SEEK_SET) == 0) (void)writeAll(fd, old);
  (void)calls.ftruncate(fd, oldSize);
  (void)syncFile(fd);
}

// A folder the player may not write in, a "ruk.vek" there that they may: the plain rewrite the
// format always had. Not atomic: a crash in the middle can leave a mixed file. A failure the
// game sees puts the old bytes back before it is reported.
void rewriteInPlace(const std::string& target, std::string_view bytes) {
  const int fd = winnersFileCalls().open(target.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0);
  if (fd < 0) {
    const int err = errno;
    throw Failure(saveMessage(err), winners_location::kSaveInPlace);
  }
  Fd file(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) throw Failure(kAccessError, winners_location::kSaveInPlace);
  // The whole old file is at stake: the write overwrites its start, the cut takes its end.
  const std::string old = readPrefix(fd, std::min(static_cast<size_t>(info.st_size), kMaxKeptOldBytes));
  try {
    writeAt0AndCut(fd, bytes);
  } catch (const Failure&) {
    putBack(fd, old, info.st_size);
    throw;
  }
  if (file.close() != 0) throw Failure(kDiskFull, winners_location::kSaveSync);
}

// ---- Saving under the lock ----

void saveLocked(const Game& game, const std::string& target) {
  const std::string bytes = formatWinners(game.winners);
  const TargetInfo info = checkTarget(target);
  removeStaleTempFiles(target);
  const std::unique_ptr<NewFile> temp = createTemp(target, info);
  if (!temp) {
    rewriteInPlace(target, bytes);
    return;
  }
  writeOrFail(temp->fd(), bytes);
  if (temp->syncAndClose() != 0) throw Failure(kDiskFull, winners_location::kSaveSync);
  if (const int err = temp->replace(target)) throw Failure(saveMessage(err), winners_location::kSaveRename);
  syncFolder(directoryOf(target));
}

int openFile(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

// On macOS fsync hands the bytes to the drive, which may keep them in its cache; F_FULLFSYNC has
// the drive write them out. A file system that cannot (some network ones) still gets fsync.
int syncToDisk(int fd) {
#ifdef F_FULLFSYNC
  if (::fcntl(fd, F_FULLFSYNC) == 0) return 0;
#endif
  return ::fsync(fd);
}
#endif

}  // namespace

// ---- Public operations ----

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

#ifndef _WIN32
void loadWinners(Game& game) { game.winners = readWinnersFile(game.winnersPath, game.console); }

void saveWinners(Game& game) {
  const std::string target = saveTarget(game.winnersPath);
  const WinnersLock lock(directoryOf(target), game.console);
  saveLocked(game, target);
}

void recordWinner(Game& game, std::string_view name) {
  const std::string target = saveTarget(game.winnersPath);
  const WinnersLock lock(directoryOf(target), game.console);
  loadWinners(game);
  for (size_t i = game.winners.size() - 1; i > 0; --i) game.winners[i] = game.winners[i - 1];
  game.winners[0] = name;
  saveLocked(game, target);
}

WinnersFileCalls realWinnersFileCalls() {
  return {openFile, ::read, ::write, syncToDisk, ::rename, ::access, ::flock, ::lseek, ::ftruncate};
}

WinnersFileCalls& winnersFileCalls() {
  static WinnersFileCalls calls = realWinnersFileCalls();
  return calls;
}
#endif

}  // namespace ruk
