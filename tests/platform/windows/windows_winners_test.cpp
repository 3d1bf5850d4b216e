// The winners store on Windows (built for Windows only; run under wine).

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <vector>

#include "base/failure.hpp"
#include "platform/windows/wide.hpp"
#include "support/failure_of.hpp"
#include "support/harness.hpp"
#include "support/winners_dir.hpp"
#include "winners/winners_file.hpp"
#include "winners/winners_store.hpp"

namespace ruk {
namespace {

namespace fs = std::filesystem;
using test::failureOf;

std::string readAll(WinnersStore& store, const std::string& path) {
  test::Harness h;
  const auto source = store.open(path, h.game.keyWatch);
  std::string bytes;
  std::string chunk;
  while (source->next(chunk)) bytes += chunk;
  return bytes;
}

TEST(WindowsWinnersStore, AReplaceKeepsTheBytesAsWrittenAndLeavesNoOtherFile) {
  const test::WinnersDir dir;
  WinnersStore& store = winnersStore();
  const std::string bytes = "Aino\r\nEero\nHelmi\r\r\n\x1a\x84\r\n";
  store.replace(dir.path(), "old\r\n");
  store.replace(dir.path(), bytes);
  EXPECT_EQ(readAll(store, dir.path()), bytes);
  EXPECT_EQ(dir.read(), bytes);
  int files = 0;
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
  test::Harness h;
  EXPECT_EQ(failureOf([&] { store.open(dir.path(), h.game.keyWatch); }), "File not found");
  const std::string folder = fs::path(dir.path()).parent_path().string();
  EXPECT_EQ(failureOf([&] { store.open(folder, h.game.keyWatch); }), "Path/File access error");
  dir.writeBytes("old\r\n");
  SetFileAttributesW(fs::path(dir.path()).c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(failureOf([&] { store.replace(dir.path(), "new\r\n"); }), "Path/File access error");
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
  std::thread([&] { otherGot = store.tryLock(otherName) != nullptr; }).join();
  EXPECT_FALSE(otherGot);
  held.reset();
  std::thread([&] { otherGot = store.tryLock(otherName) != nullptr; }).join();
  EXPECT_TRUE(otherGot);
}

// A terminal nobody types at, on the real clock: a game waiting for the lock waits for real.
class QuietTerminal : public Terminal {
 public:
  void write(std::string_view) override {}
  std::string read(std::optional<Duration> timeout) override {
    std::this_thread::sleep_for(timeout.value_or(std::chrono::seconds(1)));
    return "";
  }
  TerminalSize size() override { return {80, 25}; }
  bool takeRedrawRequest() override { return false; }
  void suspend() override {}
};

// A process of this test program that runs the test WindowsWinnersStore.`name` alone, with
// `variable` set to `value` in its environment; null where none could be started.
HANDLE startSelf(const char* name, const char* variable, const std::string& value) {
  wchar_t self[MAX_PATH];
  if (GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) return nullptr;
  std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=WindowsWinnersStore." + toWide(name);
  SetEnvironmentVariableW(toWide(variable).c_str(), toWide(value).c_str());
  STARTUPINFOW info{};
  info.cb = sizeof info;
  PROCESS_INFORMATION process{};
  const BOOL started =
      CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &info, &process);
  SetEnvironmentVariableW(toWide(variable).c_str(), nullptr);
  if (!started) return nullptr;
  CloseHandle(process.hThread);
  return process.hProcess;
}

constexpr const char* kRaceVariable = "RUK_RECORDING_RACE";  // the file, the name, the start signal

// One game of the race below, in a process of its own: records its winner once the start
// signal comes. Skipped when run on its own.
TEST(WindowsWinnersStore, OneGameOfTheRace) {
  const char* race = std::getenv(kRaceVariable);
  if (!race) GTEST_SKIP() << "a part of GamesRecordingAtOnceLoseNoWinner";
  const std::string fields = race;
  const std::size_t bar1 = fields.find('|');
  const std::size_t bar2 = fields.find('|', bar1 + 1);
  const HANDLE start = OpenEventW(SYNCHRONIZE, FALSE, toWide(fields.substr(bar2 + 1)).c_str());
  ASSERT_NE(start, nullptr);
  ASSERT_EQ(WaitForSingleObject(start, 20000), WAIT_OBJECT_0);
  QuietTerminal terminal;
  SystemClock clock;
  Console console(terminal, clock, ColorMode::TrueColor);
  Game game(console, winnersStore());
  game.winnersPath = fields.substr(0, bar1);
  recordWinner(game, fields.substr(bar1 + 1, bar2 - bar1 - 1));
}

TEST(WindowsWinnersStore, GamesRecordingAtOnceLoseNoWinner) {
  constexpr int kGames = 8;
  const test::WinnersDir dir;
  dir.write(test::kKnownTen);
  const std::wstring eventName = L"ruk-race-" + std::to_wstring(GetCurrentProcessId());
  const HANDLE start = CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
  ASSERT_NE(start, nullptr);
  std::vector<HANDLE> games;
  std::set<std::string> expected;
  for (int i = 0; i < kGames; ++i) {
    const std::string name = "Pelaaja " + std::to_string(i);
    expected.insert(name);
    games.push_back(startSelf("OneGameOfTheRace", kRaceVariable, dir.path() + "|" + name + "|" + toUtf8(eventName)));
    ASSERT_NE(games.back(), nullptr);
  }
  SetEvent(start);  // every game starts at once
  for (const HANDLE game : games) {
    ASSERT_EQ(WaitForSingleObject(game, 60000), WAIT_OBJECT_0);
    DWORD status = 1;
    GetExitCodeProcess(game, &status);
    EXPECT_EQ(status, 0u);
    CloseHandle(game);
  }
  CloseHandle(start);
  const Winners winners = parseWinners(dir.read());
  EXPECT_EQ(std::set<std::string>(winners.begin(), winners.begin() + kGames), expected) << dir.read();
  EXPECT_EQ(winners[kGames], test::kKnownTen[0]);
}

constexpr const char* kSavingVariable = "RUK_SAVING_UNTIL_KILLED";  // the file ("" for none), the started signal

// A game that saves the winners over and over, as a game does, until it is killed; given no
// file, one that only runs. Skipped when run on its own.
TEST(WindowsWinnersStore, AGameSavingUntilKilled) {
  const char* saving = std::getenv(kSavingVariable);
  if (!saving) GTEST_SKIP() << "a part of TemporaryFilesOfGamesThatNoLongerRunAreRemovedAtTheNextSave";
  const std::string fields = saving;
  const std::size_t bar = fields.find('|');
  const std::string path = fields.substr(0, bar);
  const HANDLE started = OpenEventW(EVENT_MODIFY_STATE, FALSE, toWide(fields.substr(bar + 1)).c_str());
  ASSERT_NE(started, nullptr);
  SetEvent(started);
  WinnersStore& store = winnersStore();
  const std::string bytes = formatWinners(test::kKnownTen);
  for (;;) {
    if (path.empty()) Sleep(INFINITE);
    if (const auto lock = store.tryLock(path)) store.replace(path, bytes);
  }
}

std::set<std::string> filesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Whether a temporary file matching `pattern` of the game `pid` is there.
bool tempOf(const std::wstring& pattern, DWORD pid) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  const std::wstring mark = L".tmp." + std::to_wstring(pid) + L".";
  bool seen = false;
  do seen = std::wstring_view(found.cFileName).find(mark) != std::wstring_view::npos;
  while (!seen && FindNextFileW(search, &found));
  FindClose(search);
  return seen;
}

// Runs AGameSavingUntilKilled on `path` and returns it once it has started.
HANDLE startSaving(const std::string& path) {
  const std::wstring eventName = L"ruk-saving-" + std::to_wstring(GetCurrentProcessId());
  const HANDLE started = CreateEventW(nullptr, FALSE, FALSE, eventName.c_str());
  if (!started) return nullptr;
  HANDLE game = startSelf("AGameSavingUntilKilled", kSavingVariable, path + "|" + toUtf8(eventName));
  if (game && WaitForSingleObject(started, 20000) != WAIT_OBJECT_0) {
    TerminateProcess(game, 1);
    CloseHandle(game);
    game = nullptr;
  }
  CloseHandle(started);
  return game;
}

TEST(WindowsWinnersStore, TemporaryFilesOfGamesThatNoLongerRunAreRemovedAtTheNextSave) {
  const test::WinnersDir dir;
  dir.write(test::kKnownTen);
  const fs::path folder = fs::path(dir.path()).parent_path();
  // One game that runs, and one that has ended (its handle closed, so nothing keeps it known).
  const HANDLE running = startSaving("");
  ASSERT_NE(running, nullptr);
  const HANDLE ended = startSaving("");
  ASSERT_NE(ended, nullptr);
  const DWORD endedPid = GetProcessId(ended);
  TerminateProcess(ended, 1);
  WaitForSingleObject(ended, INFINITE);
  CloseHandle(ended);
  const std::string gone = "ruk.vek.tmp." + std::to_string(endedPid) + ".3f2a9c";
  const std::string runs = "ruk.vek.tmp." + std::to_string(GetProcessId(running)) + ".77aa01";
  for (const std::string& name : {gone, runs, std::string("ruk.vek.tmpfile"), std::string("ruk.vek.tmp.x.1")}) {
    std::ofstream(folder / name) << "half a save";
  }
  winnersStore().replace(dir.path(), "new\r\n");
  EXPECT_EQ(filesIn(folder), (std::set<std::string>{"ruk.vek", runs, "ruk.vek.tmpfile", "ruk.vek.tmp.x.1"}));
  TerminateProcess(running, 1);
  WaitForSingleObject(running, INFINITE);
  CloseHandle(running);
}

TEST(WindowsWinnersStore, SavesKilledMidwayLeaveNoTemporaryFileAfterTheNextSave) {
  constexpr int kKills = 150;
  const test::WinnersDir dir;
  dir.write(test::kKnownTen);
  const fs::path folder = fs::path(dir.path()).parent_path();
  const std::wstring temps = toWide(dir.path()) + L".tmp.*";
  int left = 0;
  for (int i = 0; i < kKills; ++i) {
    const HANDLE game = startSaving(dir.path());
    ASSERT_NE(game, nullptr);
    // Killed the moment a save of its own shows, so that most kills land in the middle of one.
    for (int polls = 0; polls < 100000 && !tempOf(temps, GetProcessId(game)); ++polls) {
    }
    TerminateProcess(game, 1);
    WaitForSingleObject(game, INFINITE);
    left += tempOf(temps, GetProcessId(game));  // until the next game's first save
    CloseHandle(game);
  }
  // How often a kill hit a save depends on the machine: the count is shown, not asserted.
  std::printf("%d of %d kills during saves left a temporary file\n", left, kKills);
  const auto lock = winnersStore().tryLock(dir.path());
  ASSERT_NE(lock, nullptr);
  winnersStore().replace(dir.path(), formatWinners(test::kKnownTen));
  EXPECT_EQ(filesIn(folder), std::set<std::string>{"ruk.vek"});
  EXPECT_EQ(dir.read(), formatWinners(test::kKnownTen));
}

}  // namespace
}  // namespace ruk
