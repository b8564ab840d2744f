// Player for Windows: keeps the roster of player names in players.txt beside the program.
#include <windows.h>

#include "frm_player.h"
#include "program_folder.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // The folder of the program's own file (GetModuleFileNameW), never the current directory: the
  // glyph table and the roster are the program's own files.
  frmPlayer window(instance, player::ProgramFolder());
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
