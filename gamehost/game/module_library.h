// A mission module file loaded through the platform's own loader, which binds the module's
// imports to this executable's exported host functions and runs its load hook.
#pragma once

#include <string>

namespace gamehost {

class ModuleLibrary {
 public:
  using EntryPoint = void (*)();

  ModuleLibrary() = default;
  ~ModuleLibrary();
  ModuleLibrary(const ModuleLibrary&) = delete;
  ModuleLibrary& operator=(const ModuleLibrary&) = delete;

  // Loads the file; the module's load hook runs inside. On failure returns false and error()
  // says, in one line, what is wrong (missing file, not a module, a host function it lacks).
  bool Load(const std::string& path);
  void Unload();
  bool loaded() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }

  EntryPoint onInit() const { return onInit_; }
  EntryPoint processScenary() const { return processScenary_; }
  void* handle() const { return handle_; }  // the platform loader's, null when not loaded

 private:
  void* handle_ = nullptr;
  EntryPoint onInit_ = nullptr;
  EntryPoint processScenary_ = nullptr;
  std::string error_;
};

// The module's name as the runner shows it and a save file records it: the file name without
// folder and extension ("clash5" for ".../dist/clash5.so").
std::string ModuleName(const std::string& path);

}  // namespace gamehost
