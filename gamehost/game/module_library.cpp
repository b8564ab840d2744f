/*
 * Loads a mission module into the process and finds its two entry points. Load checks the file's
 * headers first, lets the platform loader map it and run its load hook, then looks up OnInit and
 * ProcessScenary; a failure at any stage leaves nothing loaded and one line in error_. The handle
 * and both entry points are set and cleared together, so they are usable just between a successful
 * Load and the next Unload, Load or destruction.
 */
#include "game/module_library.h"

#include "boundary/escape.h"
#include "boundary/host_call.h"
#include "game/module_file.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace gamehost {

namespace {

#if defined(_WIN32)
std::string LastErrorText() {
  DWORD code = GetLastError();
  char buf[512] = {};
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           code, 0, buf, sizeof buf, nullptr);
  // When no message is found n is 0, the text stays empty and just the error number is reported.
  std::string text(buf, n);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  // Without inserts the text keeps its placeholder for the file, which the caller names already.
  for (std::string::size_type at; (at = text.find("%1")) != std::string::npos;)
    text.replace(at, 2, "the file");
  return text + " (error " + std::to_string(code) + ")";
}

#else
// dlerror() leads with the path as given; say only what went wrong, the caller names the file.
std::string LoaderErrorText(const std::string& path) {
  const char* e = dlerror();
  std::string text = e ? e : "unknown loader error";
  // For "a.so" the first 6 characters, "a.so: ", are compared and cut; a message that starts
  // otherwise stays whole.
  if (text.compare(0, path.size() + 2, path + ": ") == 0) text = text.substr(path.size() + 2);
  if (text.compare(0, 17, "undefined symbol:") == 0) {
    std::string name = text.substr(17);
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    // The loader adds a version when the module asks for one: "Name, version V".
    name = name.substr(0, name.find(','));
    text = "it needs the host function " + name + ", which this host lacks";
  }
  return Escaped(text);
}
#endif

}  // namespace

std::string ModuleName(const std::string& path) {
  std::string::size_type slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // The dot is sought after the folder is cut, so "mods.v2/clash5" gives "clash5" and not "mods".
  std::string::size_type dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

ModuleLibrary::~ModuleLibrary() {
  Unload();
}

bool ModuleLibrary::Load(const std::string& path) {
  // The old module goes first, so a failed Load does not keep it. Unload leaves error_ alone.
  Unload();
  error_ = ModuleFileProblem(path);
  if (!error_.empty()) return false;
  // The loader runs the module's load hook inside its call, so the flag is up for just that call
  // and comes down on success and failure alike.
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
  // RTLD_NOW binds every function at once, so a missing host function fails here and not at its
  // first call in the middle of a game.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  SetModuleRunning(false);
  if (!handle_) {
    error_ = "not a loadable module: " + LoaderErrorText(path);
    return false;
  }
  auto find = [this](const char* name) {
    return reinterpret_cast<EntryPoint>(dlsym(handle_, name));
  };
#endif
  onInit_ = find("OnInit");
  processScenary_ = find("ProcessScenary");
  if (!onInit_ || !processScenary_) {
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
