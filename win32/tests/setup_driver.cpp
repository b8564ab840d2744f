// Drives the real mission-addon-setup.exe through its pages, as a player would, from a script of
// steps (UTF-8, one a line; run by player/win32/tests/run_under_wine.sh --session). It finds the
// setup's windows by their process, reads their controls' texts and clicks their buttons with the
// buttons' own message. It stops at the first step that fails, with its line number.
//
//   start PATH[|ARGS]  starts the setup (or its uninstaller) with these arguments
//   change PATH    appends a byte to the file PATH
//   page TEXT      a control of the setup's window shows a text that holds TEXT
//   field TEXT     the folder box holds TEXT
//   type TEXT      types TEXT into the folder box
//   click TEXT     clicks the button whose text (without "&") starts with TEXT
//   box TEXT|BUTTON  a message box of the setup shows a text holding TEXT; clicks BUTTON
//   hold PATH      loads the DLL PATH, as the running game holds its modules
//   release        unloads it
//   marker NAME    makes file NAME beside the script and waits for NAME.done (a screenshot)
//   exit CODE      the setup ends with this exit code
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr DWORD Timeout = 30000;  // ms: wine's first start of a window can be slow

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  std::wstring out(std::size_t(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
  return out;
}

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(std::size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring TextOf(HWND w) {
  wchar_t buffer[4096] = {};
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(w, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG,
                      5000, &ignored);
  return buffer;
}

std::wstring ClassOf(HWND w) {
  wchar_t buffer[256] = {};
  GetClassNameW(w, buffer, 256);
  return buffer;
}

std::wstring WithoutAmpersand(std::wstring text) {
  std::wstring out;
  for (wchar_t c : text)
    if (c != L'&') out += c;
  return out;
}

bool StartsWith(const std::wstring& text, const std::wstring& start) {
  return text.compare(0, start.size(), start) == 0;
}

struct Search {
  DWORD process;
  std::vector<HWND> found;
};

BOOL CALLBACK AddControl(HWND c, LPARAM p) {
  if (IsWindowVisible(c)) reinterpret_cast<Search*>(p)->found.push_back(c);
  return TRUE;
}

BOOL CALLBACK AddWindow(HWND w, LPARAM p) {
  auto* s = reinterpret_cast<Search*>(p);
  DWORD owner = 0;
  GetWindowThreadProcessId(w, &owner);
  if (owner == s->process && IsWindowVisible(w)) {
    s->found.push_back(w);
    EnumChildWindows(w, AddControl, p);
  }
  return TRUE;
}

// Every visible control of every visible top window of the setup.
std::vector<HWND> Controls(DWORD process) {
  Search search{process, {}};
  EnumWindows(AddWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

class Driver {
 public:
  explicit Driver(std::wstring folder) : folder_(std::move(folder)) {}

  bool Step(const std::wstring& verb, const std::wstring& arg) {
    if (verb == L"start") return Start(arg);
    if (verb == L"page") return Wait([&] { return Find(arg, false) != nullptr; }, "no text " + Utf8(arg));
    if (verb == L"field")
      return Wait([&] { return Field() && TextOf(Field()) == arg; },
                  "the folder box holds \"" + Utf8(Field() ? TextOf(Field()) : L"") + "\"");
    if (verb == L"type") {
      if (!Wait([&] { return Field() != nullptr; }, "no folder box")) return false;
      SendMessageW(Field(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(arg.c_str()));
      return true;
    }
    if (verb == L"click") {
      HWND button = nullptr;
      if (!Wait([&] { return (button = Find(arg, true)) != nullptr; }, "no button " + Utf8(arg)))
        return false;
      PostMessageW(button, BM_CLICK, 0, 0);
      return true;
    }
    if (verb == L"box") {
      const auto bar = arg.find(L'|');
      const std::wstring text = arg.substr(0, bar), answer = arg.substr(bar + 1);
      HWND button = nullptr;
      if (!Wait(
              [&] {
                for (HWND w : Controls(process_))
                  if (ClassOf(w) == L"Static" && TextOf(w).find(text) != std::wstring::npos) {
                    for (HWND b : Controls(process_))
                      if (GetParent(b) == GetParent(w) && ClassOf(b) == L"Button" &&
                          StartsWith(WithoutAmpersand(TextOf(b)), answer))
                        button = b;
                    return button != nullptr;
                  }
                return false;
              },
              "no message box holding " + Utf8(text)))
        return false;
      PostMessageW(button, BM_CLICK, 0, 0);
      return true;
    }
    if (verb == L"change") {
      HANDLE f = CreateFileW(arg.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      DWORD written = 0;
      const bool ok = f != INVALID_HANDLE_VALUE && WriteFile(f, "!", 1, &written, nullptr);
      if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
      return ok ? true : Fail("cannot change " + Utf8(arg));
    }
    if (verb == L"hold") {
      held_ = LoadLibraryW(arg.c_str());
      return held_ ? true : Fail("cannot load " + Utf8(arg));
    }
    if (verb == L"release") {
      FreeLibrary(held_);
      held_ = nullptr;
      return true;
    }
    if (verb == L"marker") {
      const std::wstring path = folder_ + L"\\" + arg;
      HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      if (f == INVALID_HANDLE_VALUE) return Fail("cannot make " + Utf8(path));
      CloseHandle(f);
      const std::wstring done = path + L".done";
      for (;;) {
        if (GetFileAttributesW(done.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
        Sleep(50);
      }
    }
    if (verb == L"exit") {
      if (WaitForSingleObject(setup_, Timeout) != WAIT_OBJECT_0) return Fail("the setup does not end");
      DWORD code = 0;
      GetExitCodeProcess(setup_, &code);
      if (std::to_wstring(code) != arg) return Fail("the setup exits " + std::to_string(code));
      return true;
    }
    return Fail("unknown step " + Utf8(verb));
  }

  const std::string& Error() const { return error_; }

 private:
  bool Start(const std::wstring& arg) {
    const auto bar = arg.find(L'|');
    const std::wstring path = arg.substr(0, bar);
    std::wstring command = L"\"" + path + L"\"";
    if (bar != std::wstring::npos) command += L" " + arg.substr(bar + 1);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &si, &pi))
      return Fail("cannot start " + Utf8(path));
    CloseHandle(pi.hThread);
    setup_ = pi.hProcess;
    process_ = pi.dwProcessId;
    return true;
  }

  HWND Find(const std::wstring& text, bool button) {
    for (HWND w : Controls(process_)) {
      if (button != (ClassOf(w) == L"Button")) continue;
      if (button && !IsWindowEnabled(w)) continue;
      if (button ? StartsWith(WithoutAmpersand(TextOf(w)), text)
                 : TextOf(w).find(text) != std::wstring::npos)
        return w;
    }
    return nullptr;
  }

  HWND Field() {
    for (HWND w : Controls(process_))
      if (ClassOf(w) == L"Edit") return w;
    return nullptr;
  }

  template <typename Ready>
  bool Wait(Ready ready, const std::string& otherwise) {
    const DWORD start = GetTickCount();
    while (!ready()) {
      if (GetTickCount() - start > Timeout) return Fail(otherwise);
      Sleep(50);
    }
    return true;
  }

  bool Fail(const std::string& why) {
    error_ = why;
    return false;
  }

  std::wstring folder_;
  HANDLE setup_ = nullptr;
  DWORD process_ = 0;
  HMODULE held_ = nullptr;
  std::string error_;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: setup_driver STEPS\n");
    return 2;
  }
  const std::wstring script = argv[1];
  std::ifstream in(Utf8(script));  // the path is ASCII: the test's work folder
  if (!in) {
    std::fprintf(stderr, "setup_driver: cannot read %s\n", Utf8(script).c_str());
    return 2;
  }
  Driver driver(script.substr(0, script.find_last_of(L'\\')));
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::wstring step = Wide(line);
    const auto space = step.find(L' ');
    const std::wstring verb = step.substr(0, space);
    const std::wstring arg = space == std::wstring::npos ? L"" : step.substr(space + 1);
    if (!driver.Step(verb, arg)) {
      std::fprintf(stderr, "setup_driver: step %d (%s): %s\n", number, line.c_str(),
                   driver.Error().c_str());
      return 1;
    }
  }
  return 0;
}
