#pragma once
// A new file beside another, written whole and then put in its place, so that nobody ever reads
// it half written: the winners file's saves and the data folder's first copy. Its name is
// "<name>.tmp.<pid>.<random>": the pid tells whether the game that made it still runs, the
// random part that nobody can know the name beforehand. Each step gives 0 or the errno of the
// call that failed; the calls are the winners file's (winnersFileCalls), so tests can fail them.

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/posix/fd.hpp"

namespace ruk {

// What every temporary name beside `target` starts with.
std::string tempPrefix(const std::string& target);

// All of `bytes` to `fd`; ENOSPC for a write that makes no progress.
int writeAll(int fd, std::string_view bytes);
// fsync; EINVAL (a file that cannot be synced) counts as done.
int syncFile(int fd);
// Makes a rename or link in `folder` survive a power cut; best-effort.
void syncFolder(const std::string& folder);

class NewFile {
 public:
  // Made exclusively and never through a link, so a name planted first is passed over. Null,
  // with the errno in `error`, when none can be made (EEXIST when no free name was found).
  static std::unique_ptr<NewFile> create(const std::string& target, mode_t mode, int& error);
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  ~NewFile();  // the name is removed unless the file took the target's place

  int fd() const { return fd_.get(); }
  int write(std::string_view bytes) { return writeAll(fd_.get(), bytes); }
  int syncAndClose();
  // Renamed over the target.
  int replace(const std::string& target);
  // Linked in as the target, so that a file that is there already stands: EEXIST then. Where
  // the file system has no hard links, renamed in.
  int placeUnlessThere(const std::string& target);

 private:
  NewFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}

  std::string path_;
  Fd fd_;
  bool placed_ = false;
};

}  // namespace ruk
