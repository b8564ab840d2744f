/*
 * Turns a module file's path and an offset into text for a report, at two levels of cost. The bare
 * form works from its arguments and, on Windows, from the export table of an image already in
 * memory. The full form starts from that text and, on Linux, has libdwfl read the file for the
 * function and source line. A lookup that fails keeps the text built so far, so neither form
 * reports an error.
 */
#include "game/fault_location.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <cxxabi.h>
#include <elfutils/libdwfl.h>
#endif

namespace gamehost {

namespace {

const char* BaseName(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  return name;
}

#if defined(_WIN32)
// The image is a loaded one, so an RVA is added to base as it stands, with no section lookup. Null
// means no MZ signature or no export table.
const IMAGE_EXPORT_DIRECTORY* Exports(const unsigned char* base) {
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return nullptr;
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  if (dir.VirtualAddress == 0 || dir.Size == 0) return nullptr;
  return reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
}

// The export of the loaded image at base whose address is the nearest to rva, before or after.
bool NearestExport(const unsigned char* base, std::uint32_t rva, const char*& name,
                   std::int64_t& distance) {
  const IMAGE_EXPORT_DIRECTORY* exports = Exports(base);
  if (!exports) return false;
  const auto* functions = reinterpret_cast<const DWORD*>(base + exports->AddressOfFunctions);
  const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  const auto* ordinals = reinterpret_cast<const WORD*>(base + exports->AddressOfNameOrdinals);
  bool found = false;
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
    // Signed, so that an export after the address counts too. With exports at 0x1000 and 0x1300
    // and rva 0x12f0 the distances are 0x2f0 and -0x10; the second wins and prints as name-0x10.
    // On a tie the earlier entry stays.
    const std::int64_t d = static_cast<std::int64_t>(rva) - functions[ordinals[i]];
    if (found && (d < 0 ? -d : d) >= (distance < 0 ? -distance : distance)) continue;
    name = reinterpret_cast<const char*>(base + names[i]);
    distance = d;
    found = true;
  }
  return found;
}
#endif

}  // namespace

#if defined(_WIN32)
const char* ImageName(const unsigned char* base) {
  const IMAGE_EXPORT_DIRECTORY* exports = Exports(base);
  return exports && exports->Name ? reinterpret_cast<const char*>(base + exports->Name) : "";
}
#endif

std::string BareCodeAddress(const char* file, std::uint64_t offset, std::uintptr_t base) {
  char text[600];
  std::snprintf(text, sizeof text, "at %s+0x%llx", BaseName(file),
                static_cast<unsigned long long>(offset));
  std::string out = text;
#if defined(_WIN32)
  const char* name = nullptr;
  std::int64_t distance = 0;
  // A base of 0 means that no loaded image is at hand; the text then ends with the offset.
  if (base && NearestExport(reinterpret_cast<const unsigned char*>(base),
                            static_cast<std::uint32_t>(offset), name, distance)) {
    std::snprintf(text, sizeof text, ", %s%c0x%llx (the nearest export)", name,
                  distance < 0 ? '-' : '+',
                  static_cast<unsigned long long>(distance < 0 ? -distance : distance));
    out += text;
  }
#else
  (void)base;
#endif
  return out;
}

std::string DescribeCodeAddress(const char* file, std::uint64_t offset) {
  std::string out = BareCodeAddress(file, offset, 0);
#if !defined(_WIN32)
  static const Dwfl_Callbacks callbacks = {dwfl_build_id_find_elf, dwfl_standard_find_debuginfo,
                                           dwfl_offline_section_address, nullptr};
  Dwfl* dwfl = dwfl_begin(&callbacks);
  if (!dwfl) return out;
  // libdwfl places the file at an address of its own choosing, so start is read back below and the
  // offset added to it.
  Dwfl_Module* module = dwfl_report_offline(dwfl, "", file, -1);
  dwfl_report_end(dwfl, nullptr, nullptr);
  if (module) {
    Dwarf_Addr start = 0;
    dwfl_module_info(module, nullptr, &start, nullptr, nullptr, nullptr, nullptr, nullptr);
    const Dwarf_Addr address = start + offset;
    if (const char* symbol = dwfl_module_addrname(module, address)) {
      int status = 0;
      char* readable = abi::__cxa_demangle(symbol, nullptr, nullptr, &status);
      out += ", in ";
      // A plain C name such as ProcessScenary does not demangle and is shown as it stands.
      out += status == 0 && readable ? readable : symbol;
      std::free(readable);
    }
    int line = 0;
    const char* source = nullptr;
    if (Dwfl_Line* found = dwfl_module_getsrc(module, address))
      source = dwfl_lineinfo(found, nullptr, &line, nullptr, nullptr, nullptr);
    if (source && line > 0)
      out += ", at " + std::string(source) + ":" + std::to_string(line);
    else
      out += " (the file has no debug information for the line)";
  }
  // symbol and source point into memory that dwfl owns, so they are copied into out before this
  // call.
  dwfl_end(dwfl);
#endif
  return out;
}

}  // namespace gamehost
