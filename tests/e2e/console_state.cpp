// Writes what a program may change in the Windows console it shares (the modes, the colour
// table, the cursor, the text colour and the title) to the file it is given, so a test can
// compare the console before a game with the console after it.
//
// With --window FILE UNTIL it watches the console instead, from beside the game (cmd's
// start /b), and appends a line to FILE whenever the console's window, buffer or font changes:
// a test then knows the window in cells as the console has it, whatever the font and the scroll
// bars make of the pixels. It ends once UNTIL exists, FILE has been removed or the console is
// gone, so that no watcher outlives its test.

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

int watchWindow(const char* path, const char* until) {
  constexpr DWORD kPollMs = 50;
  constexpr DWORD kLongestMs = 15 * 60 * 1000;  // a test that lost the game leaves no watcher behind
  char last[160] = {};
  for (DWORD waited = 0; waited < kLongestMs; waited += kPollMs) {
    if (GetFileAttributesA(until) != INVALID_FILE_ATTRIBUTES) return 0;
    if (last[0] && GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return 0;
    char line[160];
    if (!windowLine(line)) return 0;
    if (std::strcmp(line, last) != 0) {
      std::FILE* out = std::fopen(path, "a");
      if (!out) return 1;
      std::fputs(line, out);
      if (std::fclose(out) != 0) return 1;
      std::memcpy(last, line, sizeof last);
    }
    Sleep(kPollMs);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--window") == 0) return watchWindow(argv[2], argv[3]);
  if (argc != 2) return 2;
  return writeState(argv[1]);
}
