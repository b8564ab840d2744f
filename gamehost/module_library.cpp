/*
 * Loads a mission module as a shared library and finds its two entry points. Load tests the path
 * first to give plain errors, then calls the system loader and looks up the exports; a failure
 * leaves its reason in error_ and no module loaded. Unload closes the handle and clears both
 * pointers, which lead into the module's code.
 */
#include "module_library.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "host.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace gamehost {

namespace {

#if defined(_WIN32)
std::string LastErrorText() {
  // Read before another system call can overwrite it.
  DWORD code = GetLastError();
  char buf[512] = {};
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           code, 0, buf, sizeof buf, nullptr);
  std::string text(buf, n);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  return text + " (error " + std::to_string(code) + ")";
}
#else
// dlerror() leads with the path; say only what went wrong, the caller names the file.
std::string LoaderErrorText() {
  // Reading dlerror also clears it, so it is called once and the result kept.
  const char* e = dlerror();
  std::string text = e ? e : "unknown loader error";
  std::string::size_type colon = text.find(": ");
  if (colon != std::string::npos && text.compare(0, 1, "/") == 0) text = text.substr(colon + 2);
  // "/m/a.so: undefined symbol: Foo" is "undefined symbol: Foo" by now; substr(16) keeps the
  // colon, giving "it needs the host function: Foo, which this host lacks".
  if (text.compare(0, 17, "undefined symbol:") == 0)
    text = "it needs the host function" + text.substr(16) + ", which this host lacks";
  return text;
}
#endif

}  // namespace

// "mods/battle.v2.so" gives "battle.v2": only the last extension goes.
std::string ModuleName(const std::string& path) {
  std::string::size_type slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string::size_type dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

ModuleLibrary::~ModuleLibrary() {
  Unload();
}

bool ModuleLibrary::Load(const std::string& path) {
  Unload();
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    error_ = std::strerror(errno);
    return false;
  }
  if ((st.st_mode & S_IFMT) == S_IFDIR) {
    error_ = "it is a folder, not a module file";
    return false;
  }
  if (!std::ifstream(path, std::ios::binary)) {
    error_ = "it cannot be read";
    return false;
  }
  // The module's static initialisers run inside the loader call, so that call counts as module
  // code.
  SetModuleRunning(true);
#if defined(_WIN32)
  handle_ = reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
  SetModuleRunning(false);
  if (!handle_) {
    error_ = "not a loadable module: " + LastErrorText();
    return false;
  }
  auto find = [this](const char* name) {
    return reinterpret_cast<EntryPoint>(
        reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name)));
  };
#else
  // RTLD_NOW makes a missing host function fail here, not at its first call in mid-game.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  SetModuleRunning(false);
  if (!handle_) {
    error_ = "not a loadable module: " + LoaderErrorText();
    return false;
  }
  auto find = [this](const char* name) {
    return reinterpret_cast<EntryPoint>(dlsym(handle_, name));
  };
#endif
  onInit_ = find("OnInit");
  processScenary_ = find("ProcessScenary");
  if (!onInit_ || !processScenary_) {
    // With both missing, only OnInit is named.
    error_ = std::string("not a mission module: it does not export ") +
             (!onInit_ ? "OnInit" : "ProcessScenary");
    Unload();
    return false;
  }
  return true;
}

void ModuleLibrary::Unload() {
  if (!handle_) return;
#if defined(_WIN32)
  FreeLibrary(static_cast<HMODULE>(handle_));
#else
  dlclose(handle_);
#endif
  handle_ = nullptr;
  onInit_ = processScenary_ = nullptr;
}

}  // namespace gamehost
