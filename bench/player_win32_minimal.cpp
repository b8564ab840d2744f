// The yardstick for Player.exe's cold start under wine: the least a Win32 program does to show a
// window like Player's (borderless, 418 x 385, centred, out of the task bar) and paint it once.
// With --label it also shows one Chinese label in a GB2312 font, the least text costs.
// Built like Player.exe (the runtimes linked in) by the win32 preset.
#include <windows.h>

#include <cwchar>

namespace {

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      HBRUSH tan = CreateSolidBrush(RGB(176, 160, 112));
      FillRect(dc, &ps.rcPaint, tan);
      DeleteObject(tan);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.lpszClassName = L"Minimal";
  RegisterClassExW(&wc);
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  HWND hwnd = CreateWindowExW(WS_EX_TOOLWINDOW, L"Minimal", L"Minimal", WS_POPUP,
                              work.left + (work.right - work.left - 418) / 2,
                              work.top + (work.bottom - work.top - 385) / 2, 418, 385, nullptr,
                              nullptr, instance, nullptr);
  if (wcsstr(GetCommandLineW(), L"--label")) {
    HWND label = CreateWindowExW(0, L"STATIC", L"玩 家 姓 名", WS_CHILD | WS_VISIBLE, 121, 16, 200,
                                 33, hwnd, nullptr, instance, nullptr);
    HFONT font = CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, L"WenQuanYi Zen Hei");
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  ShowWindow(hwnd, SW_SHOW);
  UpdateWindow(hwnd);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
