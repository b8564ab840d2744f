// Drives the real Player.exe from outside, as a user and an accessibility tool would: it starts
// the program, finds its window and controls by class and text, reads the list through the list
// box's own messages, types with WM_SETTEXT, clicks with mouse messages, and reads and answers
// the message boxes. It runs a script of steps (UTF-8, one step a line) and stops at the first
// step that fails, with its line number; exit status 0 when every step held.
//
// Steps (ARG is the rest of the line; a list is split at "|"):
//   player PATH        Player.exe to drive; players.txt is the file beside it
//   start              starts it, in another current directory than its own folder
//   window             waits for its window and checks the window and its controls
//   box TITLE|TEXT|BUTTONS|ANSWER   a message box of Player is open with this title and text and
//                      these buttons (OK or YesNo), and no icon; answers it (OK, Yes or No)
//   nobox              no message box of Player is open
//   set-text TEXT      types TEXT into Text1 (replacing what is there)
//   click LABEL        clicks a command label (Label2 to Label5)
//   select N           clicks line N of List1
//   dblclick TARGET    double-clicks a command label (Label2 to Label5) or, as "line N", line N
//                      of List1: press, release, the double-click press, release
//   key KEY            presses and releases Tab, Shift+Tab, Enter, Escape, Up or Down (system
//                      input, which reaches the window that has the keyboard focus)
//   focus CONTROL      the keyboard focus is in List1 or Text1, or comes there (keys are handled
//                      in order, so this also waits for the keys before it)
//   hover LABEL        moves the mouse over a command label; `bare`: over the bare window
//   pointer LABEL      moves the system's mouse pointer onto the middle of a command label
//   tipshown TEXT      a tool tip of Player is on the screen and shows TEXT
//   lines A|B|...      List1 shows exactly these lines ("lines" alone: none)
//   selected N         line N is selected (-1: none)
//   text TEXT          Text1 holds TEXT
//   tip LABEL TEXT     the tool tip of a control (List1, Text1, Label2 to Label5) is TEXT
//   file HEX           players.txt holds exactly these bytes ("file" alone: empty; "file @initial":
//                      the bytes it held at the start, kept in initial-players.txt beside the
//                      script)
//   nofile NAME        no file NAME lies beside Player.exe
//   files A|B|...      the folder of Player.exe holds exactly these files (no temporary file)
//   marker NAME        makes file NAME beside the script and waits for NAME.done (a screenshot)
//   hold SHARING       opens players.txt for reading and writing as another program would, and
//                      keeps it open; SHARING is none or read-write (not delete)
//   release-in-wait    once a move over the held file waits (the new file lies beside it),
//                      lets it go
//   rewrite-in-wait HEX  once a move over the held file waits, writes these bytes over its own
//                      (give as many, so that no reader sees half of them) and holds on
//   release            lets the held file go (after either of the two above: waits for it, and
//                      fails when no move waited)
//   exit CODE          Player ends with this exit status
//   command-table      plays every add, modify and delete case of the window suites' shared
//                      table, each on a fresh start of Player over the window tests' glyph table
//                      and the case's players.txt, and ends each with the exit label
// In TEXT, %ROSTER% stands for the full path of players.txt.
// The common controls' header needs the types of windows.h first.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "command_cases.h"

namespace {

// ms: only a guard. Every wait ends as soon as what it waits for holds, or Player has ended; on
// a busy machine wine's first start of a window alone has taken longer than 15 s.
constexpr DWORD Timeout = 120000;

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

std::vector<std::wstring> Split(const std::wstring& s, wchar_t by) {
  std::vector<std::wstring> parts;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = s.find(by, from);
    parts.push_back(s.substr(from, at - from));
    if (at == std::wstring::npos) return parts;
    from = at + 1;
  }
}

std::wstring ClassOf(HWND w) {
  wchar_t name[64] = {};
  GetClassNameW(w, name, 64);
  return name;
}

// WM_GETTEXT, which the system carries across processes.
std::wstring TextOf(HWND w) {
  DWORD_PTR length = 0;
  SendMessageTimeoutW(w, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, Timeout, &length);
  std::wstring text(length + 1, L'\0');
  DWORD_PTR got = 0;
  SendMessageTimeoutW(w, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                      SMTO_NORMAL, Timeout, &got);
  text.resize(got);
  return text;
}

struct Failure {
  std::string what;
};

[[noreturn]] void Fail(const std::string& what) {
  throw Failure{what};
}

class Driver {
 public:
  explicit Driver(std::wstring scriptFolder) : scriptFolder_(std::move(scriptFolder)) {}
  ~Driver() {
    if (holder_) {
      WaitForSingleObject(holder_, INFINITE);
      CloseHandle(holder_);
    }
    if (held_ != INVALID_HANDLE_VALUE) CloseHandle(held_);
    if (process_.hProcess) {
      // Whatever a failed step left running ends with the driver.
      if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_.hProcess, 99);
      }
      CloseHandle(process_.hProcess);
      CloseHandle(process_.hThread);
    }
  }

  void Step(const std::wstring& verb, const std::wstring& arg) {
    if (verb == L"player") {
      player_ = arg;
      folder_ = arg.substr(0, arg.find_last_of(L'\\'));
    } else if (verb == L"start") {
      Start();
    } else if (verb == L"window") {
      FindWindowAndControls();
      CheckWindow();
    } else if (verb == L"box") {
      Box(arg);
    } else if (verb == L"nobox") {
      if (HWND box = OpenBox()) Fail("a message box is open: " + Utf8(TextOf(box)));
    } else if (verb == L"set-text") {
      DWORD_PTR ignored;
      SendMessageTimeoutW(text1_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(arg.c_str()), SMTO_NORMAL,
                          Timeout, &ignored);
      Sync();
    } else if (verb == L"click") {
      Click(Label(arg), 5, 5);
    } else if (verb == L"select") {
      SelectLine(std::stoi(arg));
    } else if (verb == L"dblclick") {
      if (arg.rfind(L"line ", 0) == 0) {
        const POINT at = LinePoint(std::stoi(arg.substr(5)));
        DoubleClick(list1_, at.x, at.y);
      } else {
        DoubleClick(Label(arg), 5, 5);
      }
    } else if (verb == L"key") {
      Key(arg);
    } else if (verb == L"focus") {
      HWND want = Control(arg);
      if (!WaitFor([&] { return Focus() == want || !IsWindow(window_); })) {
        Fail("the keyboard focus is in \"" + Utf8(TextOf(Focus())) + "\" of class " +
             Utf8(ClassOf(Focus())) + ", not in " + Utf8(arg));
      }
      if (!IsWindow(window_)) Fail("Player's window has closed");
    } else if (verb == L"hover") {
      HWND over = arg == L"bare" ? window_ : Label(arg);
      // The bare window: a point between the text box and the labels.
      const POINT at = arg == L"bare" ? POINT{5, 320} : POINT{5, 5};
      SendNotifyMessageW(over, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
      Sync();
    } else if (verb == L"pointer") {
      // The tool tips see the pointer arrive only once Player has made them.
      ToolTipWindow();
      Sync();
      RECT r;
      GetWindowRect(Label(arg), &r);
      if (!SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2))
        Fail("cannot move the mouse");
    } else if (verb == L"tipshown") {
      HWND tips = ToolTipWindow();
      if (!WaitFor([&] { return IsWindowVisible(tips) && TextOf(tips) == arg; })) {
        Fail("the tool tip on the screen shows \"" + Utf8(TextOf(tips)) + "\"" +
             (IsWindowVisible(tips) ? "" : " (hidden)"));
      }
    } else if (verb == L"lines") {
      ExpectLines(arg.empty() ? std::vector<std::wstring>() : Split(arg, L'|'));
    } else if (verb == L"selected") {
      ExpectNoBox();
      const auto selected = static_cast<int>(Send(list1_, LB_GETCURSEL, 0, 0));
      if (selected != std::stoi(arg)) {
        Fail("line " + std::to_string(selected) + " is selected, not " + Utf8(arg));
      }
    } else if (verb == L"text") {
      ExpectNoBox();
      const std::wstring text = TextOf(text1_);
      if (text != Expand(arg)) Fail("Text1 holds \"" + Utf8(text) + "\"");
    } else if (verb == L"tip") {
      const std::size_t space = arg.find(L' ');
      const std::wstring name = arg.substr(0, space);
      const std::wstring expected = space == std::wstring::npos ? L"" : arg.substr(space + 1);
      const std::wstring tip = ToolTip(Control(name));
      if (tip != expected) Fail(Utf8(name) + "'s tool tip is \"" + Utf8(tip) + "\"");
    } else if (verb == L"file") {
      ExpectFile(arg);
    } else if (verb == L"nofile") {
      if (GetFileAttributesW((folder_ + L"\\" + arg).c_str()) != INVALID_FILE_ATTRIBUTES) {
        Fail(Utf8(arg) + " exists");
      }
    } else if (verb == L"files") {
      ExpectFiles(Split(arg, L'|'));
    } else if (verb == L"marker") {
      Marker(arg);
    } else if (verb == L"exit") {
      ExpectExit(std::stoi(arg));
    } else if (verb == L"command-table") {
      PlayCommandTable();
    } else if (verb == L"hold") {
      Hold(arg);
    } else if (verb == L"release-in-wait") {
      OnTheWait(false, L"");
    } else if (verb == L"rewrite-in-wait") {
      OnTheWait(true, arg);
    } else if (verb == L"release") {
      Release();
    } else {
      Fail("unknown step " + Utf8(verb));
    }
  }

 private:
  LRESULT Send(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    DWORD_PTR result = 0;
    SetLastError(0);
    if (!SendMessageTimeoutW(w, msg, wp, lp, SMTO_NORMAL, Timeout, &result) &&
        GetLastError() != 0) {
      Fail("Player does not answer message " + std::to_string(msg));
    }
    return static_cast<LRESULT>(result);
  }

  // Returns once Player has handled every message sent before, up to any modal box it opened,
  // or has closed its window (an exit click may close it while this waits).
  void Sync() {
    DWORD_PTR ignored;
    if (!SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, Timeout, &ignored) &&
        IsWindow(window_)) {
      Fail("Player does not answer");
    }
  }

  std::wstring Expand(std::wstring text) const {
    const std::wstring key = L"%ROSTER%";
    for (std::size_t at; (at = text.find(key)) != std::wstring::npos;) {
      text.replace(at, key.size(), folder_ + L"\\players.txt");
    }
    return text;
  }

  void Start() {
    if (process_.hProcess) {
      if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) Fail("Player runs already");
      CloseHandle(process_.hProcess);
      CloseHandle(process_.hThread);
      process_ = {};
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring command = L"\"" + player_ + L"\"";
    wchar_t windows[MAX_PATH];
    GetWindowsDirectoryW(windows, MAX_PATH);
    // The current directory is another folder, so that only the program's own path can lead it
    // to its files.
    if (!CreateProcessW(player_.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        windows, &startup, &process_)) {
      Fail("cannot start " + Utf8(player_) + ": error " + std::to_string(GetLastError()));
    }
  }

  // Until found() holds, or Player has ended (what it waits for will not come then).
  template <typename Found>
  bool WaitFor(Found found) const {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < Timeout) {
      if (found()) return true;
      if (!process_.hProcess) {
        Sleep(20);
      } else if (WaitForSingleObject(process_.hProcess, 20) == WAIT_OBJECT_0) {
        break;
      }
    }
    return found();
  }

  struct Search {
    DWORD pid;
    const wchar_t* cls;
    HWND found = nullptr;
  };

  // A visible top-level window of Player of this class.
  HWND TopWindow(const wchar_t* cls) const {
    Search search{process_.dwProcessId, cls};
    EnumWindows(NoteWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
  }

  static BOOL CALLBACK NoteWindow(HWND w, LPARAM lp) {
    auto* s = reinterpret_cast<Search*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid != s->pid || !IsWindowVisible(w) || ClassOf(w) != s->cls) return TRUE;
    s->found = w;
    return FALSE;
  }

  HWND OpenBox() const { return TopWindow(L"#32770"); }

  void ExpectNoBox() const {
    if (HWND box = OpenBox()) Fail("unexpected message box: " + Utf8(TextOf(box)));
  }

  HWND Child(const wchar_t* cls, const wchar_t* text) {
    for (HWND c = GetWindow(window_, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      if (_wcsicmp(ClassOf(c).c_str(), cls) == 0 && (!text || TextOf(c) == text)) return c;
    }
    Fail("no " + Utf8(cls) + " control" + (text ? " \"" + Utf8(text) + "\"" : std::string()));
  }

  void FindWindowAndControls() {
    if (!WaitFor([&] { return (window_ = TopWindow(L"frmPlayer")) != nullptr; })) {
      if (HWND box = OpenBox()) Fail("a message box came instead: " + Utf8(TextOf(box)));
      Fail("Player's window did not appear");
    }
    label1_ = Child(L"Static", L"玩 家 姓 名");
    list1_ = Child(L"ListBox", nullptr);
    text1_ = Child(L"Edit", nullptr);
    labels_[0] = Child(L"Static", L"新  增");
    labels_[1] = Child(L"Static", L"修  改");
    labels_[2] = Child(L"Static", L"删  除");
    labels_[3] = Child(L"Static", L"退  出");
  }

  HWND Label(const std::wstring& name) {
    for (int i = 0; i < 4; ++i) {
      if (name == L"Label" + std::to_wstring(i + 2)) return labels_[i];
    }
    Fail("no command label " + Utf8(name));
  }

  HWND Control(const std::wstring& name) {
    if (name == L"List1") return list1_;
    if (name == L"Text1") return text1_;
    return Label(name);
  }

  static RECT PlaceIn(HWND parent, HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }

  void CheckWindow() {
    const auto style = static_cast<DWORD>(GetWindowLongW(window_, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongW(window_, GWL_EXSTYLE));
    if (!(style & WS_POPUP) || (style & (WS_CAPTION | WS_THICKFRAME | WS_SYSMENU)) ||
        !(exStyle & WS_EX_TOOLWINDOW) || (exStyle & WS_EX_APPWINDOW)) {
      Fail("the window has a frame, a title bar or a task bar button");
    }
    if (TextOf(window_) != L"Player") Fail("the window's title is not Player");
    // The design's twips at the screen's resolution: 15 to a pixel at 96 pixels an inch.
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    const auto px = [dpi](int twips) { return MulDiv(twips, dpi, 1440); };
    RECT r;
    GetWindowRect(window_, &r);
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int dx = (r.left - work.left) - (work.right - r.right);
    const int dy = (r.top - work.top) - (work.bottom - r.bottom);
    if (r.right - r.left != px(6270) || r.bottom - r.top != px(5775) || dx < -1 || dx > 1 ||
        dy < -1 || dy > 1) {
      Fail("the window is not " + std::to_string(px(6270)) + " x " + std::to_string(px(5775)) +
           " in the centre of the screen (" + std::to_string(dpi) + " pixels an inch)");
    }
    // Left, top, width, height in twips (at 96 pixels an inch, List1 is at 17, 56, 383 x 210).
    // The heading is sized to its caption.
    struct Place {
      HWND w;
      int left, top, width, height;
    } places[] = {{list1_, 260, 840, 5750, 3150},      {text1_, 260, 4320, 5750, 375},
                  {labels_[0], 260, 5040, 1005, 300},  {labels_[1], 1841, 5040, 1005, 300},
                  {labels_[2], 3422, 5040, 1005, 300}, {labels_[3], 5005, 5040, 1005, 300},
                  {label1_, 1815, 240, -1, -1}};
    for (const Place& p : places) {
      const RECT at = PlaceIn(window_, p.w);
      if (at.left != px(p.left) || at.top != px(p.top) ||
          (p.width >= 0 &&
           (at.right - at.left != px(p.width) || at.bottom - at.top != px(p.height)))) {
        Fail("control \"" + Utf8(TextOf(p.w)) + "\" of class " + Utf8(ClassOf(p.w)) + " is at " +
             std::to_string(at.left) + "," + std::to_string(at.top) + " " +
             std::to_string(at.right - at.left) + "x" + std::to_string(at.bottom - at.top));
      }
    }
    if (GetWindowLongW(list1_, GWL_STYLE) & LBS_SORT) Fail("List1 sorts its lines");
    for (HWND label : labels_) {
      const auto s = static_cast<DWORD>(GetWindowLongW(label, GWL_STYLE));
      if ((s & SS_TYPEMASK) != SS_CENTER || !(s & WS_BORDER) || (s & WS_TABSTOP)) {
        Fail("command label \"" + Utf8(TextOf(label)) + "\" is not centred, bordered, focus-free");
      }
    }
    // The keyboard starts in the list.
    if (Focus() != list1_) Fail("the keyboard focus is not in List1");
  }

  // The focus of Player's thread (another process's: attach to its input to read it).
  HWND Focus() const {
    const DWORD thread = GetWindowThreadProcessId(window_, nullptr);
    AttachThreadInput(GetCurrentThreadId(), thread, TRUE);
    HWND focus = GetFocus();
    AttachThreadInput(GetCurrentThreadId(), thread, FALSE);
    return focus;
  }

  void Key(const std::wstring& name) {
    const bool shift = name.rfind(L"Shift+", 0) == 0;
    const std::wstring key = shift ? name.substr(6) : name;
    const WORD code = key == L"Tab"      ? VK_TAB
                      : key == L"Enter"  ? VK_RETURN
                      : key == L"Escape" ? VK_ESCAPE
                      : key == L"Up"     ? VK_UP
                      : key == L"Down"   ? VK_DOWN
                                         : 0;
    if (!code) Fail("no key " + Utf8(name));
    std::vector<INPUT> inputs;
    const auto press = [&](WORD vk, bool up) {
      INPUT in{};
      in.type = INPUT_KEYBOARD;
      in.ki.wVk = vk;
      in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
      in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
      inputs.push_back(in);
    };
    if (shift) press(VK_SHIFT, false);
    press(code, false);
    press(code, true);
    if (shift) press(VK_SHIFT, true);
    if (SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) !=
        inputs.size()) {
      Fail("the system took no keyboard input: error " + std::to_string(GetLastError()));
    }
  }

  void Box(const std::wstring& arg) {
    const std::vector<std::wstring> f = Split(arg, L'|');
    if (f.size() != 4) Fail("box needs TITLE|TEXT|BUTTONS|ANSWER");
    HWND box = nullptr;
    if (!WaitFor([&] { return (box = OpenBox()) != nullptr; })) Fail("no message box came");
    if (TextOf(box) != f[0]) Fail("the box's title is \"" + Utf8(TextOf(box)) + "\"");
    std::wstring text;
    std::vector<int> buttons;
    for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      if (!IsWindowVisible(c)) continue;
      const std::wstring cls = ClassOf(c);
      const auto style = static_cast<DWORD>(GetWindowLongW(c, GWL_STYLE));
      if (_wcsicmp(cls.c_str(), L"Button") == 0) {
        buttons.push_back(GetDlgCtrlID(c));
      } else if (_wcsicmp(cls.c_str(), L"Static") == 0 && (style & SS_TYPEMASK) == SS_ICON) {
        if (Send(c, STM_GETICON, 0, 0)) Fail("the box shows an icon");
      } else if (_wcsicmp(cls.c_str(), L"Static") == 0 && !TextOf(c).empty()) {
        text = TextOf(c);
      }
    }
    if (text != Expand(f[1])) Fail("the box says \"" + Utf8(text) + "\"");
    const std::vector<int> expected =
        f[2] == L"YesNo" ? std::vector<int>{IDYES, IDNO} : std::vector<int>{IDOK};
    if (buttons != expected) Fail("the box has other buttons than " + Utf8(f[2]));
    const int answer = f[3] == L"Yes" ? IDYES : f[3] == L"No" ? IDNO : IDOK;
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, answer)));
    if (!WaitFor([&] { return !IsWindow(box); })) Fail("the box did not close");
    if (window_ && IsWindow(window_)) Sync();
  }

  void Click(HWND w, int x, int y) {
    // Notifications: delivered like sent messages, but the driver does not wait for a modal box
    // that the click may open.
    SendNotifyMessageW(w, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    SendNotifyMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendNotifyMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    if (IsWindow(window_)) Sync();
  }

  POINT LinePoint(int line) {
    const auto top = static_cast<int>(Send(list1_, LB_GETTOPINDEX, 0, 0));
    const auto height = static_cast<int>(Send(list1_, LB_GETITEMHEIGHT, 0, 0));
    return POINT{10, (line - top) * height + height / 2};
  }

  void SelectLine(int line) {
    const POINT at = LinePoint(line);
    Click(list1_, at.x, at.y);
  }

  // What the system delivers for a double click on a window whose class takes them.
  void DoubleClick(HWND w, int x, int y) {
    SendNotifyMessageW(w, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    SendNotifyMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendNotifyMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    SendNotifyMessageW(w, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y));
    SendNotifyMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    if (IsWindow(window_)) Sync();
  }

  std::vector<std::wstring> Lines() {
    const auto count = static_cast<int>(Send(list1_, LB_GETCOUNT, 0, 0));
    std::vector<std::wstring> lines;
    for (int i = 0; i < count; ++i) {
      const auto length = static_cast<std::size_t>(Send(list1_, LB_GETTEXTLEN, i, 0));
      std::wstring line(length + 1, L'\0');
      line.resize(static_cast<std::size_t>(
          Send(list1_, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line.data()))));
      lines.push_back(line);
    }
    return lines;
  }

  void ExpectLines(const std::vector<std::wstring>& expected) {
    ExpectNoBox();
    const std::vector<std::wstring> lines = Lines();
    if (lines == expected) return;
    std::string shown;
    for (const std::wstring& l : lines) shown += (shown.empty() ? "" : "|") + Utf8(l);
    Fail("List1 shows [" + shown + "]");
  }

  // Player makes its tool tips once the window has painted.
  HWND ToolTipWindow() {
    HWND tips = nullptr;
    const auto find = [&] {
      for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (GetWindow(w, GW_OWNER) == window_ &&
            _wcsicmp(ClassOf(w).c_str(), TOOLTIPS_CLASSW) == 0) {
          tips = w;
        }
      }
      return tips != nullptr;
    };
    if (!WaitFor(find)) Fail("Player has no tool tip window");
    return tips;
  }

  // TTM_GETTEXT over a block in Player's own memory, as the tool tip window reads its pointer
  // there.
  std::wstring ToolTip(HWND control) {
    HWND tips = ToolTipWindow();
    constexpr std::size_t Chars = 1024;
    struct Block {
      TTTOOLINFOW tool;
      wchar_t text[Chars];
    };
    auto* remote = static_cast<Block*>(
        VirtualAllocEx(process_.hProcess, nullptr, sizeof(Block), MEM_COMMIT, PAGE_READWRITE));
    if (!remote) Fail("cannot reach Player's memory");
    Block local{};
    local.tool.cbSize = TTTOOLINFOW_V2_SIZE;
    local.tool.hwnd = window_;
    local.tool.uId = reinterpret_cast<UINT_PTR>(control);
    local.tool.lpszText = remote->text;
    WriteProcessMemory(process_.hProcess, remote, &local, sizeof local, nullptr);
    Send(tips, TTM_GETTEXTW, Chars, reinterpret_cast<LPARAM>(&remote->tool));
    ReadProcessMemory(process_.hProcess, remote, &local, sizeof local, nullptr);
    VirtualFreeEx(process_.hProcess, remote, 0, MEM_RELEASE);
    local.text[Chars - 1] = L'\0';
    return local.text;
  }

  static bool ReadBytes(const std::wstring& path, std::string& bytes) {
    std::ifstream file(path.c_str(), std::ios::binary);
    std::ostringstream all;
    all << file.rdbuf();
    bytes = all.str();
    return static_cast<bool>(file);
  }

  void ExpectFile(const std::wstring& hex) {
    std::string expected;
    if (hex == L"@initial") {
      if (!ReadBytes(scriptFolder_ + L"\\initial-players.txt", expected)) Fail("no initial roster");
    } else {
      expected = Bytes(hex);
    }
    std::string bytes;
    if (!ReadBytes(folder_ + L"\\players.txt", bytes)) Fail("players.txt is missing");
    if (bytes == expected) return;
    std::string shown;
    char two[4];
    for (unsigned char c : bytes) {
      std::snprintf(two, sizeof two, "%02x ", c);
      shown += two;
    }
    Fail("players.txt holds " + shown);
  }

  void ExpectFiles(std::vector<std::wstring> expected) {
    std::vector<std::wstring> files;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder_ + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) Fail("cannot list Player's folder");
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(files.begin(), files.end());
    std::sort(expected.begin(), expected.end());
    if (files == expected) return;
    std::string shown;
    for (const std::wstring& f : files) shown += (shown.empty() ? "" : "|") + Utf8(f);
    Fail("Player's folder holds [" + shown + "]");
  }

  // Paints what a window of Player has pending, now: the system sends it WM_PAINT and waits.
  static BOOL CALLBACK PaintNow(HWND w, LPARAM pid) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == static_cast<DWORD>(pid) && IsWindowVisible(w)) {
      RedrawWindow(w, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
    return TRUE;
  }

  void Marker(const std::wstring& name) {
    // The screenshot is taken once every window of Player has painted.
    EnumWindows(PaintNow, static_cast<LPARAM>(process_.dwProcessId));
    if (window_ && IsWindow(window_)) Sync();
    const std::wstring path = scriptFolder_ + L"\\" + name;
    CloseHandle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    const std::wstring done = path + L".done";
    const DWORD start = GetTickCount();
    while (GetFileAttributesW(done.c_str()) == INVALID_FILE_ATTRIBUTES) {
      if (GetTickCount() - start > Timeout) Fail("nobody answered " + Utf8(name));
      Sleep(50);
    }
  }

  static void WriteBytes(const std::wstring& path, const std::string& bytes) {
    std::ofstream file(path.c_str(), std::ios::binary | std::ios::trunc);
    file << bytes;
    if (!file.flush()) Fail("cannot write " + Utf8(path));
  }

  // A case of the shared table as the steps that play it.
  static std::vector<std::pair<std::wstring, std::wstring>> CaseSteps(
      const player::testing::CommandCase& c) {
    using player::CommandLabel;
    using player::MessageButtons;
    std::vector<std::pair<std::wstring, std::wstring>> steps{{L"start", L""}, {L"window", L""}};
    if (c.select >= 0) steps.emplace_back(L"select", std::to_wstring(c.select));
    steps.emplace_back(L"set-text", Wide(c.typed));
    steps.emplace_back(L"click", c.command == CommandLabel::Add      ? L"Label2"
                                 : c.command == CommandLabel::Modify ? L"Label3"
                                                                     : L"Label4");
    for (const player::WindowMessage& m : c.messages) {
      const bool question = m.buttons == MessageButtons::YesNo;
      const wchar_t* answer = !question                                ? L"OK"
                              : c.answer == player::MessageAnswer::Yes ? L"Yes"
                                                                       : L"No";
      steps.emplace_back(L"box", Wide(m.title) + L"|" + Wide(m.text) + L"|" +
                                     (question ? L"YesNo" : L"OK") + L"|" + answer);
    }
    steps.emplace_back(L"nobox", L"");
    std::wstring lines;
    for (const std::string& line : c.lines) lines += (lines.empty() ? L"" : L"|") + Wide(line);
    steps.emplace_back(L"lines", lines);
    steps.emplace_back(L"selected", std::to_wstring(c.selected));
    steps.emplace_back(L"text", Wide(c.text));
    std::wstring hex;
    for (unsigned char b : c.fileAfter) {
      wchar_t byte[4];
      swprintf(byte, 4, L"%02x", b);
      hex += (hex.empty() ? L"" : L" ") + std::wstring(byte);
    }
    steps.emplace_back(L"file", hex);
    steps.emplace_back(L"click", L"Label5");
    steps.emplace_back(L"exit", L"0");
    return steps;
  }

  void PlayCommandTable() {
    for (const player::testing::CommandCase& c : player::testing::CommandCases()) {
      try {
        WriteBytes(folder_ + L"\\gtc.dat", player::testing::WindowTestGlyphFile());
        WriteBytes(folder_ + L"\\players.txt", c.file);
        for (const auto& [verb, arg] : CaseSteps(c)) Step(verb, arg);
      } catch (const Failure& failure) {
        Fail(std::string("case \"") + c.name + "\": " + failure.what);
      }
    }
  }

  void ExpectExit(int code) {
    if (WaitForSingleObject(process_.hProcess, Timeout) != WAIT_OBJECT_0) Fail("Player runs on");
    DWORD status = 0;
    GetExitCodeProcess(process_.hProcess, &status);
    if (static_cast<int>(status) != code) Fail("Player ended with " + std::to_string(status));
  }

  static std::string Bytes(const std::wstring& hex) {
    std::string bytes;
    std::wistringstream in(hex);
    for (std::wstring byte; in >> byte;)
      bytes.push_back(static_cast<char>(std::stoi(byte, nullptr, 16)));
    return bytes;
  }

  void Hold(const std::wstring& sharing) {
    if (held_ != INVALID_HANDLE_VALUE) Fail("players.txt is held already");
    if (sharing != L"none" && sharing != L"read-write") Fail("no sharing " + Utf8(sharing));
    const DWORD share = sharing == L"none" ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE;
    held_ = CreateFileW((folder_ + L"\\players.txt").c_str(), GENERIC_READ | GENERIC_WRITE, share,
                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held_ == INVALID_HANDLE_VALUE) {
      Fail("cannot hold players.txt: error " + std::to_string(GetLastError()));
    }
  }

  // Let go at once after a rewrite, the move could pass between Player's check and its next try.
  void OnTheWait(bool rewrite, const std::wstring& hex) {
    if (held_ == INVALID_HANDLE_VALUE) Fail("players.txt is not held");
    if (holder_) Fail("the holder waits already");
    rewriting_ = rewrite;
    rewrite_ = Bytes(hex);
    sawWait_ = false;
    holder_ = CreateThread(nullptr, 0, &Driver::RunHolder, this, 0, nullptr);
    if (!holder_) Fail("cannot start the holder's thread");
  }

  static DWORD WINAPI RunHolder(void* self) {
    static_cast<Driver*>(self)->WaitThenRewrite();
    return 0;
  }

  // Player's new file beside players.txt, which it moves over the held one.
  bool NewFileBeside() const {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder_ + L"\\players.txt.*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
  }

  // On the holder's thread: the main thread is meanwhile waiting for Player's click to end.
  void WaitThenRewrite() {
    const DWORD start = GetTickCount();
    while (!(sawWait_ = NewFileBeside()) && GetTickCount() - start < 4 * Timeout) Sleep(1);
    if (!rewriting_) {
      CloseHandle(held_);
      held_ = INVALID_HANDLE_VALUE;
    } else if (sawWait_) {
      DWORD put = 0;
      SetFilePointer(held_, 0, nullptr, FILE_BEGIN);
      WriteFile(held_, rewrite_.data(), static_cast<DWORD>(rewrite_.size()), &put, nullptr);
    }
  }

  void Release() {
    if (holder_) {
      WaitForSingleObject(holder_, INFINITE);
      CloseHandle(holder_);
      holder_ = nullptr;
      if (!sawWait_) Fail("no move over the held players.txt waited");
      if (held_ == INVALID_HANDLE_VALUE) return;
    }
    if (held_ == INVALID_HANDLE_VALUE) Fail("players.txt is not held");
    CloseHandle(held_);
    held_ = INVALID_HANDLE_VALUE;
  }

  std::wstring scriptFolder_;
  std::wstring player_;
  std::wstring folder_;
  PROCESS_INFORMATION process_{};
  HWND window_ = nullptr;
  HWND label1_ = nullptr;
  HWND list1_ = nullptr;
  HWND text1_ = nullptr;
  HWND labels_[4] = {};
  // players.txt as another program holds it, and the thread that acts on it during a wait.
  HANDLE held_ = INVALID_HANDLE_VALUE;
  HANDLE holder_ = nullptr;
  bool rewriting_ = false;
  std::string rewrite_;
  bool sawWait_ = false;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: player_driver SCRIPT\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "player_driver: cannot read the script\n");
    return 2;
  }
  // The driver sees the screen's own pixels, whatever its resolution, as Player does.
  SetProcessDPIAware();
  const std::wstring script = argv[1];
  Driver driver(script.substr(0, script.find_last_of(L"\\/")));
  std::string line;
  int number = 0;
  while (std::getline(file, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::wstring step = Wide(line);
    const std::size_t space = step.find(L' ');
    try {
      driver.Step(step.substr(0, space),
                  space == std::wstring::npos ? L"" : step.substr(space + 1));
    } catch (const Failure& failure) {
      std::printf("player_driver: line %d (%s): %s\n", number, line.c_str(), failure.what.c_str());
      return 1;
    }
  }
  return 0;
}
