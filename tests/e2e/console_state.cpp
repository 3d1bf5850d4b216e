// Writes what a program may change in the Windows console it shares (the modes, the colour
// table, the cursor, the text colour and the title) to the file it is given, so a test can
// compare the console before a game with the console after it.
//
// With --window FILE PROGRAM it runs PROGRAM in its console and watches the console meanwhile,
// appending a line to FILE whenever the console's window, buffer or font changes: a test then
// knows the window in cells as the console has it, whatever the font and the scroll bars make of
// the pixels. The first lines are written before PROGRAM starts, so a program that runs has a
// watcher that has reported; the watcher ends with PROGRAM, with its exit status.

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

int writeState(const char* path) {
  std::FILE* out = std::fopen(path, "w");
  if (!out) return 1;
  DWORD in = 0;
  DWORD outMode = 0;
  GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &in);
  GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &outMode);
  std::fprintf(out, "input mode %lx\noutput mode %lx\n", in, outMode);
  CONSOLE_SCREEN_BUFFER_INFOEX info{};
  info.cbSize = sizeof info;
  GetConsoleScreenBufferInfoEx(GetStdHandle(STD_OUTPUT_HANDLE), &info);
  std::fprintf(out, "attributes %x\ncolours", info.wAttributes);
  for (COLORREF c : info.ColorTable) std::fprintf(out, " %06lx", c);
  CONSOLE_CURSOR_INFO cursor{};
  GetConsoleCursorInfo(GetStdHandle(STD_OUTPUT_HANDLE), &cursor);
  std::fprintf(out, "\ncursor %lu %d\n", cursor.dwSize, cursor.bVisible);
  wchar_t title[1024] = {};
  GetConsoleTitleW(title, 1024);
  std::fprintf(out, "title %ls\n", title);
  return std::fclose(out) == 0 ? 0 : 1;
}

// One line: "window COLS ROWS LEFT TOP buffer COLS ROWS font WIDTH HEIGHT bars ACROSS DOWN", the
// last the pixels of a scroll bar beside the cells and of one below them.
bool windowLine(char (&line)[160]) {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(out, &info)) return false;
  CONSOLE_FONT_INFOEX font{};
  font.cbSize = sizeof font;
  GetCurrentConsoleFontEx(out, FALSE, &font);
  const SMALL_RECT w = info.srWindow;
  std::snprintf(line, sizeof line, "window %d %d %d %d buffer %d %d font %d %d bars %d %d\n", w.Right - w.Left + 1,
                w.Bottom - w.Top + 1, w.Left, w.Top, info.dwSize.X, info.dwSize.Y, font.dwFontSize.X,
                font.dwFontSize.Y, GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL));
  return true;
}

bool appendLine(const char* path, const char* line) {
  std::FILE* out = std::fopen(path, "a");
  if (!out) return false;
  std::fputs(line, out);
  return std::fclose(out) == 0;
}

// Writes a window line whenever it differs from the last one, and an error line where the
// console does not answer: a test that waits in vain then reads why.
class WindowReport {
 public:
  explicit WindowReport(const char* path) : path_(path) {}

  bool update() {
    char line[160];
    if (!windowLine(line)) std::snprintf(line, sizeof line, "error %lu from the console\n", GetLastError());
    if (std::strcmp(line, last_) == 0) return true;
    std::memcpy(last_, line, sizeof last_);
    return appendLine(path_, line);
  }

 private:
  const char* path_;
  char last_[160] = {};
};

// Ctrl+C and Ctrl+Break are the program's: the watcher only looks on.
BOOL WINAPI ignoreBreak(DWORD type) { return type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT; }

int watchWindow(const char* path, const char* program) {
  constexpr DWORD kPollMs = 50;
  WindowReport report(path);
  if (!appendLine(path, "watching\n") || !report.update()) return 1;
  SetConsoleCtrlHandler(ignoreBreak, TRUE);
  char commandLine[MAX_PATH + 3];
  std::snprintf(commandLine, sizeof commandLine, "\"%s\"", program);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  // Handles inherited, as cmd starts a program: the console's own are its standard handles.
  if (!CreateProcessA(nullptr, commandLine, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child)) {
    char error[80];
    std::snprintf(error, sizeof error, "error %lu starting the program\n", GetLastError());
    appendLine(path, error);
    return 1;
  }
  CloseHandle(child.hThread);
  while (WaitForSingleObject(child.hProcess, kPollMs) == WAIT_TIMEOUT) report.update();
  DWORD status = 1;
  GetExitCodeProcess(child.hProcess, &status);
  CloseHandle(child.hProcess);
  return static_cast<int>(status);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--window") == 0) return watchWindow(argv[2], argv[3]);
  if (argc != 2) return 2;
  return writeState(argv[1]);
}
