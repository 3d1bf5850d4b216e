#pragma once
// The winners store on POSIX systems, and the system calls it makes.

#include <sys/types.h>

#include "winners/winners_store.hpp"

namespace ruk {

// The system calls the winners file makes, and the data folder's first copy of it. Tests swap
// single entries to make a call fail with a chosen errno, since as root the real calls refuse
// almost nothing.
struct WinnersFileCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*read)(int fd, void* buffer, size_t size);
  ssize_t (*write)(int fd, const void* data, size_t size);
  int (*fsync)(int fd);
  int (*rename)(const char* from, const char* to);
  int (*access)(const char* path, int how);
  int (*flock)(int fd, int operation);  // on the folder's descriptor: the lock
  off_t (*lseek)(int fd, off_t offset, int whence);
  int (*ftruncate)(int fd, off_t length);
};

// The calls in use; starts as the real ones.
WinnersFileCalls& winnersFileCalls();
// The real calls, for putting them back.
WinnersFileCalls realWinnersFileCalls();

}  // namespace ruk
