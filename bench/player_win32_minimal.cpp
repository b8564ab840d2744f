// The yardstick for Player.exe's cold start under wine: the least a Win32 program does to show a
// window like Player's (borderless, 418 x 385, centred, out of the task bar, its children clipped)
// and paint it once. With --label it also shows one Chinese label in a GB2312 font, the least
// text costs. With --controls it shows Player's seven standard controls instead (the list box,
// the text box, the heading and the four command labels, with Player's styles, places, sizes and
// captions, in GB2312 fonts), empty and without behaviour: the least this interface costs. With
// --full-list the list box also holds 51 lines as Player's does with a full roster, so that it
// shows its scroll bar: the least this interface costs as Player shows it then.
// Built like Player.exe (the runtimes linked in) by the win32 preset.
#include <windows.h>

#include <cwchar>

namespace {

HFONT GbFont(int points, int dpi) {
  return CreateFontW(-MulDiv(points, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                     GB2312_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, L"WenQuanYi Zen Hei");
}

// Fills the list as a full roster does: 51 lines of a Chinese name and its number.
void FillList(HWND list) {
  constexpr const wchar_t* Names[] = {L"曹操", L"陈建国", L"高飞", L"李明", L"马超",
                                      L"白冰", L"丁奉",   L"吕蒙", L"马良", L"孟获"};
  for (int i = 50; i >= 0; --i) {
    wchar_t line[16];
    wcscpy(line, Names[i % 10]);
    wchar_t* end = line + wcslen(line);
    if (i >= 10) *end++ = static_cast<wchar_t>(L'0' + i / 10);
    *end++ = static_cast<wchar_t>(L'0' + i % 10);
    *end = L'\0';
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
  }
}

void AddControls(HWND hwnd, HINSTANCE instance, bool fullList) {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  HFONT song = GbFont(12, dpi);
  HFONT heading = GbFont(24, dpi);
  // Places and sizes in twips, as Player's.
  const struct {
    const wchar_t* cls;
    const wchar_t* text;
    DWORD style, exStyle;
    int left, top, width, height;
    HFONT font;
  } controls[] = {
      {L"STATIC", L"玩 家 姓 名", SS_LEFT | SS_NOPREFIX, 0, 1815, 240, 2640, 495, heading},
      {L"LISTBOX", L"", LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP,
       WS_EX_CLIENTEDGE, 260, 840, 5750, 3150, song},
      {L"EDIT", L"", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, 260, 4320, 5750, 375, song},
      {L"STATIC", L"新  增", SS_CENTER | SS_CENTERIMAGE | SS_NOPREFIX | SS_NOTIFY | WS_BORDER, 0,
       260, 5040, 1005, 300, song},
      {L"STATIC", L"修  改", SS_CENTER | SS_CENTERIMAGE | SS_NOPREFIX | SS_NOTIFY | WS_BORDER, 0,
       1841, 5040, 1005, 300, song},
      {L"STATIC", L"删  除", SS_CENTER | SS_CENTERIMAGE | SS_NOPREFIX | SS_NOTIFY | WS_BORDER, 0,
       3422, 5040, 1005, 300, song},
      {L"STATIC", L"退  出", SS_CENTER | SS_CENTERIMAGE | SS_NOPREFIX | SS_NOTIFY | WS_BORDER, 0,
       5005, 5040, 1005, 300, song},
  };
  const auto px = [dpi](int twips) { return MulDiv(twips, dpi, 1440); };
  for (const auto& c : controls) {
    HWND w =
        CreateWindowExW(c.exStyle, c.cls, c.text, WS_CHILD | WS_VISIBLE | c.style, px(c.left),
                        px(c.top), px(c.width), px(c.height), hwnd, nullptr, instance, nullptr);
    SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(c.font), FALSE);
    if (fullList && wcscmp(c.cls, L"LISTBOX") == 0) FillList(w);
  }
}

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
  // Children clipped, as Player's: where a control stands, the screen stays unpainted until the
  // control itself has painted, so the benchmark's first paint includes the controls'.
  HWND hwnd = CreateWindowExW(WS_EX_TOOLWINDOW, L"Minimal", L"Minimal", WS_POPUP | WS_CLIPCHILDREN,
                              work.left + (work.right - work.left - 418) / 2,
                              work.top + (work.bottom - work.top - 385) / 2, 418, 385, nullptr,
                              nullptr, instance, nullptr);
  const bool fullList = wcsstr(GetCommandLineW(), L"--full-list") != nullptr;
  if (fullList || wcsstr(GetCommandLineW(), L"--controls")) {
    AddControls(hwnd, instance, fullList);
  } else if (wcsstr(GetCommandLineW(), L"--label")) {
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
