// A host that checks a module DLL's load hook. It loads the module as gamehost.exe does, then
// calls the hook with the other reason codes, twice: DllMain itself (at DLLMAIN_RVA, read from
// the file's symbol table by the caller), and the DLL's entry point from its PE header, which is
// the C runtime's start-up that calls DllMain and has the last word on the result.
//
//   gamehost.exe MODULE.dll SCENARIO.toml DLLMAIN_RVA [--static-registrations]
//
// --static-registrations: the module's static constructors register unit types and upgrades
// before the load hook runs. The executable is named gamehost.exe like the real host, because a
// module imports its host functions from that name. Prints one line per check; exits 1 if any
// check fails.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/session.h"

namespace {

using gamehost::Session;

int failures = 0;

void Check(bool ok, const std::string& what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAIL", what.c_str());
  if (!ok) ++failures;
}

// "load RegisterUnits(@1, \"Player0\")" -> "RegisterUnits".
std::string FunctionOf(const std::string& line) {
  std::string::size_type space = line.find(' ');
  std::string::size_type paren = line.find('(');
  return line.substr(space + 1, paren - space - 1);
}

std::vector<std::string> Functions(const std::vector<std::string>& lines) {
  std::vector<std::string> names;
  for (const std::string& line : lines) names.push_back(FunctionOf(line));
  return names;
}

bool IsStaticRegistration(const std::string& function) {
  return function == "RegisterUnitType" || function == "RegisterUpgrade";
}

std::string Join(const std::vector<std::string>& names, std::size_t from, std::size_t to) {
  std::string text;
  for (std::size_t i = from; i < to && i < names.size(); ++i)
    text += (text.empty() ? "" : " ") + names[i];
  return text;
}

using HookFunction = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);

HookFunction At(HMODULE module, DWORD rva) {
  return reinterpret_cast<HookFunction>(
      reinterpret_cast<void*>(reinterpret_cast<unsigned char*>(module) + rva));
}

// The loader's entry point of the DLL: the C runtime's start-up, which calls DllMain.
HookFunction EntryPointOf(HMODULE module) {
  const auto* base = reinterpret_cast<const unsigned char*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE || nt->Signature != IMAGE_NT_SIGNATURE) return nullptr;
  return At(module, nt->OptionalHeader.AddressOfEntryPoint);
}

// Calls hook with reason and checks that it succeeds without a single host call.
void CallHook(Session& session, HookFunction hook, const char* hookName, HMODULE module,
              DWORD reason, const char* reasonName) {
  session.host.transcript.Clear();
  BOOL result = hook(module, reason, nullptr);
  const std::vector<std::string>& lines = session.host.transcript.lines();
  const std::string what =
      std::string(hookName) + " with " + reasonName + " (" + std::to_string(reason) + ")";
  Check(result == TRUE, what + " returns 1, got " + std::to_string(result));
  Check(lines.empty(),
        what + " runs no module code" + (lines.empty() ? "" : ", but it called " + lines.front()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: %s MODULE.dll SCENARIO.toml DLLMAIN_RVA [--static-registrations]\n",
                 argv[0]);
    return 2;
  }
  const std::string modulePath = argv[1];
  const DWORD dllMainRva = static_cast<DWORD>(std::strtoul(argv[3], nullptr, 16));
  const bool statics = argc > 4 && std::strcmp(argv[4], "--static-registrations") == 0;

  gamehost::Scenario scenario;
  std::string error;
  if (!gamehost::LoadScenarioFile(argv[2], scenario, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  Session session;
  session.host.transcript.ToMemory();
  if (!session.Start(modulePath, scenario, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  const std::vector<std::string> load = Functions(session.host.transcript.lines());

  HMODULE module = nullptr;
  GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCSTR>(reinterpret_cast<void*>(session.module.onInit())), &module);
  HookFunction entry = module ? EntryPointOf(module) : nullptr;
  Check(entry != nullptr, "the module's entry point is found through its PE header");
  if (!entry || dllMainRva == 0) return 1;
  HookFunction dllMain = At(module, dllMainRva);

  for (HookFunction hook : {dllMain, entry}) {
    const char* name = hook == dllMain ? "DllMain" : "the entry point";
    CallHook(session, hook, name, module, DLL_THREAD_ATTACH, "thread attach");
    CallHook(session, hook, name, module, DLL_THREAD_DETACH, "thread detach");
  }

  // What OnInit does, called once more by hand; the load must be the static constructors'
  // registrations (if any) followed by exactly this. Only the functions are compared: a second
  // run registers objects the host has already seen, which the transcript prints differently.
  session.host.transcript.Clear();
  session.module.onInit()();
  const std::vector<std::string> onInit = Functions(session.host.transcript.lines());
  Check(!onInit.empty(), "OnInit calls the host (" + std::to_string(onInit.size()) + " calls)");
  const std::size_t prefix = load.size() >= onInit.size() ? load.size() - onInit.size() : 0;
  const bool endsWithOnInit =
      load.size() >= onInit.size() &&
      std::vector<std::string>(load.begin() + static_cast<std::ptrdiff_t>(prefix), load.end()) ==
          onInit;
  Check(endsWithOnInit, "the load ends with OnInit's " + std::to_string(onInit.size()) +
                            " calls (the load made " + std::to_string(load.size()) + ")");
  std::size_t staticCalls = 0;
  while (staticCalls < prefix && IsStaticRegistration(load[staticCalls])) ++staticCalls;
  Check(staticCalls == prefix,
        "before OnInit, only static registrations: " +
            (staticCalls == prefix ? std::to_string(prefix) + " calls"
                                   : "then " + Join(load, staticCalls, staticCalls + 5)));
  if (statics)
    Check(prefix > 0, "the static constructors register before OnInit runs");
  else
    Check(prefix == 0, "nothing runs before OnInit (the module has no static registrations)");

  // The entry point's process detach shuts the module's C runtime down: it comes last.
  CallHook(session, dllMain, "DllMain", module, DLL_PROCESS_DETACH, "process detach");
  CallHook(session, entry, "the entry point", module, DLL_PROCESS_DETACH, "process detach");
  return failures == 0 ? 0 : 1;
}
