#include "records/winners_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

#include "console/failure.hpp"

namespace ruk {

namespace {

constexpr char kCtrlZ = '\x1A';
constexpr char kQuote = '"';
constexpr char kApostrophe = '\'';
constexpr char kTab = '\t';
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kLockSuffix = ".lock";
constexpr std::string_view kTempInfix = ".tmp.";
constexpr mode_t kNewFileMode = 0644;
constexpr mode_t kPermissionBits = 07777;
constexpr mode_t kAnyWriteBit = 0222;
constexpr int kTempNameTries = 100;
constexpr size_t kReadChunkBytes = 4096;

constexpr const char* kFileNotFound = "File not found";
constexpr const char* kPastEnd = "Input past end of file";
constexpr const char* kAccessError = "Path/File access error";
constexpr const char* kPermissionDenied = "Permission denied";
constexpr const char* kTooManyFiles = "Too many files";
constexpr const char* kDiskFull = "Disk full";

// ---- Reading items ----

class ItemReader {
 public:
  // Ctrl-Z ends the file: nothing after it is read.
  explicit ItemReader(std::string_view bytes) : bytes_(bytes.substr(0, bytes.find(kCtrlZ))) {}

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
  bool atEnd() const { return pos_ >= bytes_.size(); }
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
      if (c != '\0') item += c;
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
      if (c != '\0' && c != '\n' && c != '\r') item += c;
    }
    const size_t first = item.find_first_not_of(" \t\n");
    if (first == std::string::npos) return {};
    const size_t last = item.find_last_not_of(' ');
    return item.substr(first, last - first + 1);
  }

  std::string_view bytes_;
  size_t pos_ = 0;
};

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

// ---- Files ----

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and gives close's result, 0 when already closed.
  int close() {
    const int fd = fd_;
    fd_ = -1;
    return fd >= 0 ? ::close(fd) : 0;
  }

 private:
  int fd_;
};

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

std::string readWholeFile(const std::string& path) {
  const WinnersFileCalls& calls = winnersFileCalls();
  // Non-blocking open, so a FIFO of that name cannot hang the game before it is refused.
  const int fd = calls.open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0);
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

  std::string bytes;
  char chunk[kReadChunkBytes];
  for (;;) {
    const ssize_t n = calls.read(fd, chunk, sizeof chunk);
    if (n < 0) {
      const int err = errno;
      if (err == EINTR) continue;
      throw Failure(loadMessage(err), winners_location::kLoadRead);
    }
    if (n == 0) return bytes;
    bytes.append(chunk, static_cast<size_t>(n));
  }
}

// Saving through a symbolic link replaces the file it points to, not the link.
std::string resolveTarget(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return path;  // dangling: replace the link
  return resolved;
}

std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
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
  if (::stat(target.c_str(), &info) != 0) {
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
  return {true, info.st_mode & kPermissionBits, info.st_uid, info.st_gid};
}

// The new file beside the target; removed again unless it was renamed into place.
class TempFile {
 public:
  TempFile(const std::string& target, const TargetInfo& info) {
    static unsigned sequence = 0;
    const std::string stem = target + std::string(kTempInfix) + std::to_string(::getpid()) + ".";
    for (int tries = 0; tries < kTempNameTries; ++tries) {
      path_ = stem + std::to_string(sequence++);
      const int fd = winnersFileCalls().open(
          path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, info.mode);
      if (fd >= 0) {
        fd_ = std::make_unique<Fd>(fd);
        keepOwnership(info);
        return;
      }
      const int err = errno;
      if (err != EEXIST) throw Failure(saveMessage(err), winners_location::kSaveCreate);
    }
    throw Failure(kTooManyFiles, winners_location::kSaveCreate);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    fd_.reset();
    if (!renamed_) ::unlink(path_.c_str());
  }

  void write(std::string_view bytes) {
    const WinnersFileCalls& calls = winnersFileCalls();
    while (!bytes.empty()) {
      const ssize_t n = calls.write(fd_->get(), bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      // An error, or no progress at all: the bytes do not reach the disk.
      if (n <= 0) throw Failure(kDiskFull, winners_location::kSaveWrite);
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  }

  void syncAndClose() {
    if (winnersFileCalls().fsync(fd_->get()) != 0) {
      const int err = errno;
      if (err != EINVAL) throw Failure(kDiskFull, winners_location::kSaveSync);  // EINVAL: no sync here
    }
    // Network file systems may report a failed write only now.
    if (fd_->close() != 0) throw Failure(kDiskFull, winners_location::kSaveSync);
  }

  void renameOver(const std::string& target) {
    if (winnersFileCalls().rename(path_.c_str(), target.c_str()) != 0) {
      const int err = errno;
      throw Failure(saveMessage(err), winners_location::kSaveRename);
    }
    renamed_ = true;
  }

 private:
  // The umask must not narrow an existing file's mode, and a save by root must not take the
  // file away from its owner. Both best-effort: the winners are safe either way.
  void keepOwnership(const TargetInfo& info) {
    if (!info.exists) return;
    (void)::fchmod(fd_->get(), info.mode);
    if (info.owner != ::geteuid() || info.group != ::getegid()) {
      (void)::fchown(fd_->get(), info.owner, info.group);
    }
  }

  std::string path_;
  std::unique_ptr<Fd> fd_;
  bool renamed_ = false;
};

// Makes the rename itself survive a power cut; best-effort.
void syncDirectory(const std::string& directory) {
  Fd dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) (void)::fsync(dir.get());
}

// Held across load, shift and save. It lives in a file of its own beside the winners file:
// the save renames a new file over "ruk.vek", so a lock on "ruk.vek" itself would stay on the
// old, replaced file while the next game locked the new one.
class WinnersLock {
 public:
  explicit WinnersLock(const std::string& target) {
    const WinnersFileCalls& calls = winnersFileCalls();
    const std::string path = target + std::string(kLockSuffix);
    // Non-blocking, so a FIFO of that name cannot hang the game.
    const int fd =
        calls.open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, kNewFileMode);
    // No lock file to be had (a folder we may not write in, no free handle, a directory of that
    // name, ...): go on unlocked, as the game always did. The lock must add no failure of its
    // own; the load and the save still report what is wrong in their own words.
    if (fd < 0) return;
    fd_ = std::make_unique<Fd>(fd);
    while (calls.flock(fd, LOCK_EX) != 0) {
      const int err = errno;
      if (err == EINTR) continue;
      // A file system without locks: go on as the game always did, unlocked.
      fd_.reset();
      return;
    }
  }
  WinnersLock(const WinnersLock&) = delete;
  WinnersLock& operator=(const WinnersLock&) = delete;
  // Given back by name before the file closes, so that a lock which is not the file's own (the
  // browser's, in a web page) is given back too, on a failure as well.
  ~WinnersLock() {
    if (fd_) (void)winnersFileCalls().flock(fd_->get(), LOCK_UN);
  }

 private:
  std::unique_ptr<Fd> fd_;  // closing it drops the lock
};

int openFile(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

}  // namespace

// ---- Public operations ----

Winners parseWinners(std::string_view bytes) {
  ItemReader reader(bytes);
  Winners winners;
  for (std::string& entry : winners) entry = reader.next();
  return winners;
}

std::string formatWinners(const Winners& winners) {
  std::string bytes;
  for (const std::string& name : winners) {
    bytes += entryBytes(name);
    bytes += kLineEnd;
  }
  return bytes;
}

void loadWinners(Game& game) { game.winners = parseWinners(readWholeFile(game.winnersPath)); }

void saveWinners(Game& game) {
  const std::string bytes = formatWinners(game.winners);
  const std::string target = resolveTarget(game.winnersPath);
  const TargetInfo info = checkTarget(target);
  TempFile temp(target, info);
  temp.write(bytes);
  temp.syncAndClose();
  temp.renameOver(target);
  syncDirectory(directoryOf(target));
}

void recordWinner(Game& game, std::string_view name) {
  const WinnersLock lock(resolveTarget(game.winnersPath));
  loadWinners(game);
  for (size_t i = game.winners.size() - 1; i > 0; --i) game.winners[i] = game.winners[i - 1];
  game.winners[0] = name;
  saveWinners(game);
}

WinnersFileCalls realWinnersFileCalls() {
  return {openFile, ::read, ::write, ::fsync, ::rename, ::access, ::flock};
}

WinnersFileCalls& winnersFileCalls() {
  static WinnersFileCalls calls = realWinnersFileCalls();
  return calls;
}

}  // namespace ruk
