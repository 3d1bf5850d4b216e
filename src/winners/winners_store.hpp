#pragma once
// Where the winners file is kept, and how it is read, locked and replaced: one store per
// platform behind this interface, the file's format and the record's steps shared.

#include <memory>
#include <string>
#include <string_view>

#include "base/clock.hpp"

namespace ruk {

// The reports of the winners file's failures.
namespace winners_report {
inline constexpr const char* kFileNotFound = "File not found";
inline constexpr const char* kPastEnd = "Input past end of file";
inline constexpr const char* kAccessError = "Path/File access error";
inline constexpr const char* kPermissionDenied = "Permission denied";
inline constexpr const char* kTooManyFiles = "Too many files";
inline constexpr const char* kDiskFull = "Disk full";
}  // namespace winners_report

// The file's bytes as the reader asks for them, so a load reads only as far as its ten items.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Replaces `chunk` with the next bytes; false, with `chunk` empty, at the end.
  virtual bool next(std::string& chunk) = 0;
};

// How the winners file's long waits (a slow read, a lock another game holds) let the game go on
// taking keys and signals, so that Ctrl+C acts at once. The game hands its console in as this.
class KeyWatch {
 public:
  virtual Duration now() = 0;
  // Takes the keys and signals that have come, without waiting.
  virtual void takeInput() = 0;
  // Waits until `deadline`, taking keys and signals meanwhile.
  virtual void idleUntil(Duration deadline) = 0;

 protected:
  ~KeyWatch() = default;
};

class WinnersStore {
 public:
  // Held while it exists.
  class Lock {
   public:
    virtual ~Lock() = default;
  };

  virtual ~WinnersStore() = default;
  // The file at `path`, opened for reading; a long read keeps taking keys through `watch`.
  // Throws Failure.
  virtual std::unique_ptr<ByteSource> open(const std::string& path, KeyWatch& watch) = 0;
  // One try at the lock that every game writing `path` shares: null while another game holds
  // it. Throws Failure when there is no such lock to be had at all.
  virtual std::unique_ptr<Lock> tryLock(const std::string& path) = 0;
  // `bytes` in the file's place, so that a failure leaves the old file whole. Throws Failure.
  virtual void replace(const std::string& path, std::string_view bytes) = 0;
};

}  // namespace ruk
