#include "game/module_library.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "boundary/host.h"

#if defined(_WIN32)
#include <windows.h>

#include <cctype>
#include <cstddef>
#include <iterator>
#include <vector>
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
  std::string text(buf, n);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  // Without inserts the text keeps its placeholder for the file, which the caller names already.
  for (std::string::size_type at; (at = text.find("%1")) != std::string::npos;)
    text.replace(at, 2, "the file");
  return text + " (error " + std::to_string(code) + ")";
}

// A name read from a damaged file may hold anything; the refusal stays one printable line.
std::string Printable(std::string s) {
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
  return s;
}

// The PE image of a module file, read from disk, with its sections for turning addresses
// (RVAs) into file offsets. Every read is bounds-checked: the file may be anything.
class PeFile {
 public:
  explicit PeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const auto* dos = At<IMAGE_DOS_HEADER>(0);
    if (!dos || dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew < 0) return;
    nt_ = At<IMAGE_NT_HEADERS>(static_cast<std::size_t>(dos->e_lfanew));
    if (!nt_ || nt_->Signature != IMAGE_NT_SIGNATURE ||
        nt_->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR_MAGIC) {
      nt_ = nullptr;
      return;
    }
    sectionsAt_ = static_cast<std::size_t>(dos->e_lfanew) +
                  offsetof(IMAGE_NT_HEADERS, OptionalHeader) + nt_->FileHeader.SizeOfOptionalHeader;
  }

  bool ok() const { return nt_ != nullptr; }
  const IMAGE_NT_HEADERS& nt() const { return *nt_; }

  template <class T>
  const T* At(std::size_t offset) const {
    return offset <= bytes_.size() && bytes_.size() - offset >= sizeof(T)
               ? reinterpret_cast<const T*>(bytes_.data() + offset)
               : nullptr;
  }

  template <class T>
  const T* AtRva(DWORD rva) const {
    std::size_t offset = 0;
    return Offset(rva, offset) ? At<T>(offset) : nullptr;
  }

  // The NUL-terminated string at rva; empty when it runs off the file.
  std::string StringAt(DWORD rva) const {
    std::size_t offset = 0;
    if (!Offset(rva, offset)) return {};
    std::string s;
    for (; offset < bytes_.size() && bytes_[offset]; ++offset) s += bytes_[offset];
    return offset < bytes_.size() ? s : std::string();
  }

 private:
  bool Offset(DWORD rva, std::size_t& offset) const {
    for (WORD i = 0; i < nt_->FileHeader.NumberOfSections; ++i) {
      const auto* s = At<IMAGE_SECTION_HEADER>(sectionsAt_ + i * sizeof(IMAGE_SECTION_HEADER));
      if (!s) return false;
      if (rva >= s->VirtualAddress && rva - s->VirtualAddress < s->SizeOfRawData) {
        offset = s->PointerToRawData + (rva - s->VirtualAddress);
        return true;
      }
    }
    return false;
  }

  std::vector<char> bytes_;
  const IMAGE_NT_HEADERS* nt_ = nullptr;
  std::size_t sectionsAt_ = 0;
};

std::string Lowercase(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Why the module file cannot be bound: the first function that it imports by name from this
// executable and that this executable does not export, or that it imports from a system DLL
// already loaded here and that DLL lacks; empty when there is none or the file cannot be read
// as a module. Windows refuses such a module with error 127 and no name; wine even loads it and
// binds a stub that aborts the host when the module calls it (a damaged import table does the
// same with the runtime's names). Both are better met before the load.
std::string MissingImport(const std::string& path) {
  PeFile pe(path);
  if (!pe.ok()) return {};
  char self[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string exe(self, n);
  exe = Lowercase(exe.substr(exe.find_last_of("/\\") + 1));
  HMODULE host = GetModuleHandleA(nullptr);

  const IMAGE_DATA_DIRECTORY& dir =
      pe.nt().OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (dir.VirtualAddress == 0) return {};
  for (DWORD at = dir.VirtualAddress;; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
    const auto* imp = pe.AtRva<IMAGE_IMPORT_DESCRIPTOR>(at);
    if (!imp || imp->Name == 0) return {};
    const std::string dll = pe.StringAt(imp->Name);
    const bool fromHost = Lowercase(dll) == exe;
    // A DLL not loaded yet is the loader's to find, or to refuse the file for.
    HMODULE from = fromHost ? host : dll.empty() ? nullptr : GetModuleHandleA(dll.c_str());
    if (!from) continue;
    DWORD thunks = imp->OriginalFirstThunk ? imp->OriginalFirstThunk : imp->FirstThunk;
    for (DWORD t = thunks;; t += sizeof(IMAGE_THUNK_DATA)) {
      const auto* thunk = pe.AtRva<IMAGE_THUNK_DATA>(t);
      if (!thunk || thunk->u1.AddressOfData == 0) break;
      if (IMAGE_SNAP_BY_ORDINAL(thunk->u1.Ordinal)) {
        const WORD ordinal = static_cast<WORD>(IMAGE_ORDINAL(thunk->u1.Ordinal));
        if (!fromHost && !GetProcAddress(from, MAKEINTRESOURCEA(ordinal)))
          return "it needs the function #" + std::to_string(ordinal) + " of " + Printable(dll) +
                 ", which this system lacks";
        continue;
      }
      std::string name = pe.StringAt(static_cast<DWORD>(thunk->u1.AddressOfData) +
                                     offsetof(IMAGE_IMPORT_BY_NAME, Name));
      if (name.empty() || GetProcAddress(from, name.c_str())) continue;
      return fromHost ? "it needs the host function " + Printable(name) + ", which this host lacks"
                      : "it needs the function " + Printable(name) + " of " + Printable(dll) +
                            ", which this system lacks";
    }
  }
}
#else
// dlerror() leads with the path; say only what went wrong, the caller names the file.
std::string LoaderErrorText() {
  const char* e = dlerror();
  std::string text = e ? e : "unknown loader error";
  std::string::size_type colon = text.find(": ");
  if (colon != std::string::npos && text.compare(0, 1, "/") == 0) text = text.substr(colon + 2);
  if (text.compare(0, 17, "undefined symbol:") == 0)
    text = "it needs the host function" + text.substr(17) + ", which this host lacks";
  return text;
}
#endif

}  // namespace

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
#if defined(_WIN32)
  std::string lacking = MissingImport(path);
  if (!lacking.empty()) {
    error_ = "not a loadable module: " + lacking;
    return false;
  }
#endif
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
