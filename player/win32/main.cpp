// Player for Windows: keeps the roster of player names in players.txt beside the program.
#include <windows.h>

#include <filesystem>
#include <string>

#include "frm_player.h"

namespace {

// The folder of this program's own file, never the current directory: the glyph table and the
// roster are the program's own files.
std::filesystem::path ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      return std::filesystem::path(path).parent_path();
    }
    path.resize(path.size() * 2);  // cut short: a longer path than MAX_PATH
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  frmPlayer window(instance, ProgramFolder());
  if (!window.ok() || !window.Load()) return 1;
  window.Show();
  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // Tab moves between the list and the text box, as in a dialog.
    if (::IsDialogMessageW(window.Handle(), &msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}
