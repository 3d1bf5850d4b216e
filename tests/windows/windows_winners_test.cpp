// The winners store on Windows (built for Windows only; run under wine).

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "console/failure.hpp"
#include "records/winners_dir.hpp"
#include "records/winners_store.hpp"

namespace ruk {
namespace {

namespace fs = std::filesystem;

// Drains the source that open returns, joining chunks until next reports the end, so a file
// delivered in several pieces compares as one string.
std::string readAll(WinnersStore& store, const std::string& path) {
  const auto source = store.open(path);
  std::string bytes;
  std::string chunk;
  while (source->next(chunk)) bytes += chunk;
  return bytes;
}

// Gives the message of a Failure, or an empty string when the step completes, so comparing with an
// expected message also fails if nothing was thrown. An exception of another type passes through
// and fails the test.
std::string failureOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const Failure& f) {
    return f.what();
  }
  return "";
}

TEST(WindowsWinnersStore, AReplaceKeepsTheBytesAsWrittenAndLeavesNoOtherFile) {
  const test::WinnersDir dir;
  WinnersStore& store = winnersStore();
  // Line ends that text mode would alter: a lone LF would gain a CR on writing, CR LF would lose
  // one on reading, and 0x1A could end the read early.
  const std::string bytes = "Aino\r\nEero\nHelmi\r\r\n\x1a\x84\r\n";
  store.replace(dir.path(), "old\r\n");
  // The second replace meets an existing file, the first does not.
  store.replace(dir.path(), bytes);
  EXPECT_EQ(readAll(store, dir.path()), bytes);
  EXPECT_EQ(dir.read(), bytes);
  int files = 0;
  // Each regular file adds 1, so a leftover temporary file would make the count 2.
  for (const auto& entry : fs::directory_iterator(fs::path(dir.path()).parent_path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST(WindowsWinnersStore, WideCharacterPathsWork) {
  const test::WinnersDir dir;
  const fs::path folder = fs::path(dir.path()).parent_path() / fs::path(u8"V\u00e4in\u00f6 \u732b");
  fs::create_directory(folder);
  const std::u8string utf8 = (folder / "ruk.vek").u8string();
  const std::string path(utf8.begin(), utf8.end());
  winnersStore().replace(path, "x\r\n");
  EXPECT_EQ(readAll(winnersStore(), path), "x\r\n");
  EXPECT_TRUE(fs::exists(folder / "ruk.vek"));
}

TEST(WindowsWinnersStore, FailuresAreReportedAsTheGameNamesThem) {
  const test::WinnersDir dir;
  WinnersStore& store = winnersStore();
  EXPECT_EQ(failureOf([&] { store.open(dir.path()); }), "File not found");
  const std::string folder = fs::path(dir.path()).parent_path().string();
  EXPECT_EQ(failureOf([&] { store.open(folder); }), "Path/File access error");
  dir.writeBytes("old\r\n");
  SetFileAttributesW(fs::path(dir.path()).c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(failureOf([&] { store.replace(dir.path(), "new\r\n"); }), "Path/File access error");
  // Windows refuses to delete a read-only file, so the attribute is cleared once the refusal has
  // been seen.
  SetFileAttributesW(fs::path(dir.path()).c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(dir.read(), "old\r\n");
}

TEST(WindowsWinnersStore, TheLockIsOneForEveryGameWritingInTheFolder) {
  const test::WinnersDir dir;
  WinnersStore& store = winnersStore();
  auto held = store.tryLock(dir.path());
  ASSERT_NE(held, nullptr);
  // Another game (another thread holds the mutex as another process would) finds it taken,
  // under another name of the same folder too.
  const std::string otherName = fs::path(dir.path()).parent_path().string() + "\\.\\ruk.vek";
  bool otherGot = true;
  // A Windows mutex can be taken again by the thread that owns it, so the try must come from
  // another thread. The join comes before otherGot is read, and a lock gained here is dropped
  // within the same thread.
  std::thread([&] { otherGot = store.tryLock(otherName) != nullptr; }).join();
  EXPECT_FALSE(otherGot);
  held.reset();
  std::thread([&] { otherGot = store.tryLock(otherName) != nullptr; }).join();
  EXPECT_TRUE(otherGot);
}

}  // namespace
}  // namespace ruk
