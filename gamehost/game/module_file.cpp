/*
 * Tells, before a module is loaded, why it could not serve as one, in a line of text that is empty
 * when no problem was found. ModuleFileProblem first settles that the path names a readable
 * regular file, then has its headers parsed: ELF through FileBytes and ElfModule, PE through
 * PeFile and the two functions after it. The order of the checks matters, because later ones use
 * offsets, tables and pointers that earlier ones have bounded or set. The first problem found ends
 * the run. The module is read as data and not loaded here.
 */
#include "game/module_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

#include "boundary/escape.h"

#if defined(_WIN32)
#include <windows.h>

#include <cctype>
#include <cstddef>
#include <iterator>
#else
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>
#endif

namespace gamehost {

namespace {

// The checks of both platforms go through these in order and stop at the first that fails, so a
// module lacking both is reported for OnInit.
constexpr const char* Exports[] = {"OnInit", "ProcessScenary"};

// For a file that the system's loader could not take on this host, as opposed to NotMission, for a
// library that lacks a usable entry point.
std::string NotLoadable(const std::string& why) {
  return "not a loadable module: " + why;
}

std::string NotMission(const std::string& why) {
  return "not a mission module: " + why;
}

// What kind of thing a path names, when it is not a regular file.
std::string NotRegular(unsigned mode) {
  switch (mode & S_IFMT) {
    case S_IFDIR:
      return "it is a folder, not a module file";
#if defined(S_IFIFO)
    case S_IFIFO:
      return "it is a named pipe, not a module file";
#endif
    case S_IFCHR:
#if defined(S_IFBLK)
    case S_IFBLK:
#endif
      return "it is a device, not a module file";
    default:
      return "it is not a regular file";
  }
}

#if !defined(_WIN32)

// The first bytes of the host's own executable, which tell its class, byte order and machine.
extern "C" const ElfW(Ehdr) __ehdr_start __attribute__((visibility("hidden")));

std::string MachineName(unsigned machine) {
  switch (machine) {
    case EM_386:
      return "32-bit x86";
    case EM_X86_64:
      return "x86-64";
    case EM_ARM:
      return "32-bit ARM";
    case EM_AARCH64:
      return "64-bit ARM";
    case EM_RISCV:
      return "RISC-V";
    default:
      return "machine " + std::to_string(machine);
  }
}

// Bounds-checked reads of a file that may hold anything.
class FileBytes {
 public:
  // The descriptor is borrowed: the caller opens it, closes it, and gives the size that the bounds
  // are checked against.
  FileBytes(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  std::uint64_t size() const { return size_; }
  bool Read(std::uint64_t offset, void* into, std::uint64_t n) const {
    // Compared by subtraction, so that an offset or length near the top of 64 bits, as a damaged
    // header may hold, cannot wrap around and pass. With size 100, offset 96 and n 8, 4 is less
    // than 8 and the read is refused.
    if (offset > size_ || size_ - offset < n) return false;
    auto* at = static_cast<unsigned char*>(into);
    while (n > 0) {
      // pread may return fewer bytes than asked for, so the loop goes on from where it stopped. A
      // result of 0 means the file has become shorter than size_, and counts as a failure.
      ssize_t got = pread(fd_, at, n, static_cast<off_t>(offset));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      at += got;
      offset += static_cast<std::uint64_t>(got);
      n -= static_cast<std::uint64_t>(got);
    }
    return true;
  }
  // Fills the object byte by byte from the file, so T must be a plain struct, integer or array of
  // these. An array goes in whole, as the hash table heads in Find do.
  template <class T>
  bool Read(std::uint64_t offset, T& into) const {
    return Read(offset, &into, sizeof into);
  }

 private:
  int fd_;
  std::uint64_t size_;
};

class ElfModule {
 public:
  explicit ElfModule(const FileBytes& file) : file_(file) {}

  // Returns the first reason against the file, or an empty string. The private helpers rely on
  // segments_ and the table addresses that are filled in along the way, so the steps cannot be
  // reordered freely.
  std::string Problem() {
    unsigned char ident[EI_NIDENT] = {};
    if (!file_.Read(0, ident, sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0) {
      unsigned char mz[2] = {};
      if (file_.Read(0, mz, 2) && mz[0] == 'M' && mz[1] == 'Z')
        return NotLoadable("it is a Windows file, not a module for this host");
      return NotLoadable("it is not a shared library (no ELF header)");
    }
    const ElfW(Ehdr)& self = __ehdr_start;
    // Class and byte order come from single bytes and are compared before the full header is read:
    // the fields of ElfW(Ehdr) have their meaning only when both match the host's.
    if (ident[EI_CLASS] != self.e_ident[EI_CLASS])
      return NotLoadable(std::string("it is a ") + (ident[EI_CLASS] == ELFCLASS32 ? "32" : "64") +
                         "-bit file; this host is " +
                         (self.e_ident[EI_CLASS] == ELFCLASS32 ? "32" : "64") + "-bit");
    if (ident[EI_DATA] != self.e_ident[EI_DATA])
      return NotLoadable("its byte order is not this host's");
    if (!file_.Read(0, header_)) return CutShort(sizeof header_);
    if (header_.e_machine != self.e_machine)
      return NotLoadable("it is built for " + MachineName(header_.e_machine) +
                         "; this host runs on " + MachineName(self.e_machine));
    if (header_.e_type != ET_DYN) return NotLoadable("it is not a shared library");
    // The table is read in one go as an array of ElfW(Phdr), which works only if the file's
    // entries have exactly that size.
    if (header_.e_phentsize != sizeof(ElfW(Phdr)) || header_.e_phnum == 0)
      return NotLoadable("its program headers are damaged");
    // For a 64-bit file with e_phoff 64 and 9 headers of 56 bytes this is 64 + 504 = 568. The sum
    // may wrap for a huge e_phoff, so e_phoff is also compared with the size by itself.
    const std::uint64_t tableEnd =
        header_.e_phoff + std::uint64_t{header_.e_phnum} * sizeof(ElfW(Phdr));
    if (header_.e_phoff > file_.size() || tableEnd > file_.size()) return CutShort(tableEnd);
    segments_.resize(header_.e_phnum);
    if (!file_.Read(header_.e_phoff, segments_.data(), tableEnd - header_.e_phoff))
      return CutShort(tableEnd);
    const ElfW(Phdr)* dynamic = nullptr;
    for (const ElfW(Phdr) & s : segments_) {
      // Other segment types are not used by the checks below, so their ranges do not matter here.
      if (s.p_type != PT_LOAD && s.p_type != PT_DYNAMIC) continue;
      if (s.p_offset > file_.size() || file_.size() - s.p_offset < s.p_filesz)
        return CutShort(s.p_offset + s.p_filesz);
      if (s.p_type == PT_DYNAMIC) dynamic = &s;
    }
    if (!dynamic) return NotLoadable("it has no dynamic section");
    if (std::string problem = ReadDynamic(*dynamic); !problem.empty()) return problem;
    for (const char* name : Exports)
      if (std::string problem = CheckExport(name); !problem.empty()) return problem;
    return {};
  }

 private:
  std::string CutShort(std::uint64_t needed) const {
    return NotLoadable("the file is cut short (" + std::to_string(file_.size()) +
                       " bytes; its headers call for " + std::to_string(needed) + ")");
  }

  // The file offset of a loaded address whose n bytes lie in one segment's file bytes.
  std::optional<std::uint64_t> Offset(std::uint64_t address, std::uint64_t n) const {
    // Maps an address as the file's headers state it to a place in the file. With p_vaddr 0x2000,
    // p_offset 0x1000 and p_filesz 0x300, address 0x2010 gives 0x1010 for an n of up to 0x2f0.
    // Memory past p_filesz is zero-filled at load and has no bytes in the file, so it yields
    // nothing.
    for (const ElfW(Phdr) & s : segments_)
      if (s.p_type == PT_LOAD && address >= s.p_vaddr && address - s.p_vaddr <= s.p_filesz &&
          s.p_filesz - (address - s.p_vaddr) >= n)
        return s.p_offset + (address - s.p_vaddr);
    return std::nullopt;
  }

  // Measured by p_memsz, the size in memory, because the question is where a call would land and
  // not what can be read from the file.
  bool Executable(std::uint64_t address) const {
    for (const ElfW(Phdr) & s : segments_)
      if (s.p_type == PT_LOAD && (s.p_flags & PF_X) && address >= s.p_vaddr &&
          address - s.p_vaddr < s.p_memsz)
        return true;
    return false;
  }

  // Collects where the symbol tables lie. The entries hold addresses rather than file offsets, so
  // each use goes through Offset. The walk ends at DT_NULL or at the end of the segment, whichever
  // comes first.
  std::string ReadDynamic(const ElfW(Phdr) & dynamic) {
    for (std::uint64_t at = 0; at + sizeof(ElfW(Dyn)) <= dynamic.p_filesz;
         at += sizeof(ElfW(Dyn))) {
      ElfW(Dyn) d{};
      if (!file_.Read(dynamic.p_offset + at, d)) break;
      if (d.d_tag == DT_NULL) break;
      if (d.d_tag == DT_SYMTAB) symtab_ = d.d_un.d_ptr;
      if (d.d_tag == DT_STRTAB) strtab_ = d.d_un.d_ptr;
      if (d.d_tag == DT_STRSZ) strsz_ = d.d_un.d_val;
      if (d.d_tag == DT_HASH) hash_ = d.d_un.d_ptr;
      if (d.d_tag == DT_GNU_HASH) gnuHash_ = d.d_un.d_ptr;
    }
    // Zero stands for an entry that was not there. Either kind of hash table will do, and Find
    // counts on at least one.
    if (!symtab_ || !strtab_ || (!hash_ && !gnuHash_))
      return NotLoadable("it has no table of exported symbols");
    // Checking the whole string table once here is what lets NameIs dereference the same Offset
    // without a test.
    if (!Offset(strtab_, strsz_)) return NotLoadable("its table of symbol names is damaged");
    return {};
  }

  std::optional<ElfW(Sym)> Symbol(std::uint64_t index) const {
    ElfW(Sym) sym{};
    std::optional<std::uint64_t> at = Offset(symtab_ + index * sizeof sym, sizeof sym);
    if (!at || !file_.Read(*at, sym)) return std::nullopt;
    return sym;
  }

  bool NameIs(const ElfW(Sym) & sym, const char* name) const {
    // The terminating NUL is counted and compared too, so a symbol that merely begins with the
    // name, such as OnInitLate for OnInit, does not match.
    const std::size_t n = std::strlen(name) + 1;
    if (sym.st_name >= strsz_ || strsz_ - sym.st_name < n) return false;
    std::string text(n, '\0');
    return file_.Read(*Offset(strtab_, strsz_) + sym.st_name, text.data(), n) &&
           std::memcmp(text.data(), name, n) == 0;
  }

  // The exported symbol of that name, found as the loader finds it: through the hash table.
  std::optional<ElfW(Sym)> Find(const char* name) const {
    if (gnuHash_) {
      std::uint32_t head[4] = {};  // buckets, first hashed symbol, bloom words, bloom shift
      std::optional<std::uint64_t> at = Offset(gnuHash_, sizeof head);
      // Zero buckets would make the remainder below a division by zero.
      if (!at || !file_.Read(*at, head) || head[0] == 0) return std::nullopt;
      std::uint32_t h = 5381;
      // The hash function that the GNU table is built with; any change to it would make exported
      // names unfindable.
      for (const char* c = name; *c; ++c) h = h * 33 + static_cast<unsigned char>(*c);
      // The table is laid out as head, bloom words, buckets, chains. In a 64-bit file with 3
      // buckets, first hashed symbol 5 and 1 bloom word, the buckets start at 16 + 8 = 24 and the
      // chains at 24 + 12 = 36, so symbol 7 has its chain entry at 36 + 2 * 4 = 44. The bloom
      // words only speed up misses and are skipped.
      const std::uint64_t buckets =
          gnuHash_ + sizeof head + std::uint64_t{head[2]} * sizeof(ElfW(Addr));
      const std::uint64_t chains = buckets + std::uint64_t{head[0]} * 4;
      std::uint32_t index = 0;
      at = Offset(buckets + (h % head[0]) * 4, 4);
      // An empty bucket holds 0, which is below the first hashed symbol. The test also keeps index
      // - head[1] from wrapping below.
      if (!at || !file_.Read(*at, index) || index < head[1]) return std::nullopt;
      for (;; ++index) {
        std::uint32_t chain = 0;
        at = Offset(chains + std::uint64_t{index - head[1]} * 4, 4);
        if (!at || !file_.Read(*at, chain)) return std::nullopt;
        // The lowest bit of a chain entry marks the end of the chain and is not part of the hash,
        // so it is set on both sides before comparing. Different names can share a hash, hence the
        // comparison of the name itself.
        if ((chain | 1) == (h | 1)) {
          std::optional<ElfW(Sym)> sym = Symbol(index);
          if (sym && NameIs(*sym, name)) return sym;
        }
        if (chain & 1) return std::nullopt;
      }
    }
    std::uint32_t counts[2] = {};  // buckets, symbols
    std::optional<std::uint64_t> at = Offset(hash_, sizeof counts);
    if (!at || !file_.Read(*at, counts)) return std::nullopt;
    // The older table is used just for its symbol count, and the symbols are tried one by one.
    // Symbol 0 is reserved by the format. A count that is too large ends the search once Symbol
    // finds no bytes to read.
    for (std::uint32_t i = 1; i < counts[1]; ++i) {
      std::optional<ElfW(Sym)> sym = Symbol(i);
      if (!sym) return std::nullopt;
      if (NameIs(*sym, name) && sym->st_shndx != SHN_UNDEF) return sym;
    }
    return std::nullopt;
  }

  std::string CheckExport(const char* name) const {
    std::optional<ElfW(Sym)> sym = Find(name);
    // Local symbols cannot be looked up from outside, and an undefined one is an import. A weak
    // definition serves as well as a global one. The ELF64_ macros fit 32-bit files too, as
    // st_info is packed the same way in both.
    if (!sym || sym->st_shndx == SHN_UNDEF ||
        (ELF64_ST_BIND(sym->st_info) != STB_GLOBAL && ELF64_ST_BIND(sym->st_info) != STB_WEAK))
      return NotMission(std::string("it does not export ") + name);
    const unsigned type = ELF64_ST_TYPE(sym->st_info);
    // STT_GNU_IFUNC is a function whose address is picked by a resolver at load time. The symbol's
    // type alone is not enough: its address must also lie in an executable segment.
    if ((type != STT_FUNC && type != STT_GNU_IFUNC) || !Executable(sym->st_value))
      return NotMission(std::string("its ") + name + " is data, not a function");
    return {};
  }

  // A reference, so the FileBytes must outlive this object. ModuleFileProblem makes both in one
  // expression, which keeps the temporary alive until Problem returns.
  const FileBytes& file_;
  ElfW(Ehdr) header_{};
  std::vector<ElfW(Phdr)> segments_;
  std::uint64_t symtab_ = 0, strtab_ = 0, strsz_ = 0, hash_ = 0, gnuHash_ = 0;
};

#else  // _WIN32

#if defined(_M_AMD64) || defined(__x86_64__)
constexpr WORD HostMachine = IMAGE_FILE_MACHINE_AMD64;
#else
constexpr WORD HostMachine = IMAGE_FILE_MACHINE_I386;
#endif

std::string MachineName(WORD machine) {
  switch (machine) {
    case IMAGE_FILE_MACHINE_I386:
      return "32-bit x86";
    case IMAGE_FILE_MACHINE_AMD64:
      return "x86-64";
    case 0xAA64:  // IMAGE_FILE_MACHINE_ARM64
      return "64-bit ARM";
    default:
      return "machine " + std::to_string(machine);
  }
}

std::string Lowercase(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The PE image of a module file, read from disk, with its sections for turning addresses
// (RVAs) into file offsets. Every read is bounds-checked: the file may be anything.
class PeFile {
 public:
  explicit PeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Empty when the headers are of a DLL for this host and every section lies inside the file.
  std::string Problem() {
    const auto* dos = At<IMAGE_DOS_HEADER>(0);
    if (!dos || dos->e_magic != IMAGE_DOS_SIGNATURE) {
      if (bytes_.size() >= 4 && std::memcmp(bytes_.data(), "\177ELF", 4) == 0)
        return NotLoadable("it is a Linux file, not a module for this host");
      return NotLoadable("it is not a DLL (no MZ header)");
    }
    if (dos->e_lfanew < 0) return NotLoadable("its headers are damaged");
    const std::size_t ntAt = static_cast<std::size_t>(dos->e_lfanew);
    const auto* file = At<IMAGE_FILE_HEADER>(ntAt + sizeof(DWORD));
    const auto* signature = At<DWORD>(ntAt);
    if (!signature || !file) return CutShort(ntAt + sizeof(DWORD) + sizeof(IMAGE_FILE_HEADER));
    if (*signature != IMAGE_NT_SIGNATURE) return NotLoadable("it is not a DLL (no PE header)");
    if (file->Machine != HostMachine)
      return NotLoadable("it is built for " + MachineName(file->Machine) + "; this host runs on " +
                         MachineName(HostMachine));
    if (!(file->Characteristics & IMAGE_FILE_DLL)) return NotLoadable("it is not a DLL");
    const auto* nt = At<IMAGE_NT_HEADERS>(ntAt);
    if (!nt) return CutShort(ntAt + sizeof(IMAGE_NT_HEADERS));
    // The directory count must exceed the import index, 1, because the export and import entries,
    // 0 and 1, are read later.
    if (nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR_MAGIC ||
        file->SizeOfOptionalHeader < offsetof(IMAGE_OPTIONAL_HEADER, DataDirectory) ||
        nt->OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_IMPORT)
      return NotLoadable("its optional header is not of this host's kind");
    // The section table follows the optional header at the size the file states. For a 64-bit DLL
    // with e_lfanew 128 and an optional header of 240 bytes it starts at 128 + 24 + 240 = 392; 5
    // sections of 40 bytes then end at 592.
    sectionsAt_ = ntAt + offsetof(IMAGE_NT_HEADERS, OptionalHeader) + file->SizeOfOptionalHeader;
    const std::size_t tableEnd =
        sectionsAt_ + std::size_t{file->NumberOfSections} * sizeof(IMAGE_SECTION_HEADER);
    if (tableEnd > bytes_.size()) return CutShort(tableEnd);
    if (nt->OptionalHeader.SizeOfHeaders > bytes_.size())
      return CutShort(nt->OptionalHeader.SizeOfHeaders);
    for (WORD i = 0; i < file->NumberOfSections; ++i) {
      const IMAGE_SECTION_HEADER& s = Section(i);
      const std::uint64_t end = std::uint64_t{s.PointerToRawData} + s.SizeOfRawData;
      // A section without raw data, such as one of zeroed variables, takes nothing from the file,
      // so its file pointer is not checked.
      if (s.SizeOfRawData > 0 && end > bytes_.size()) return CutShort(end);
    }
    nt_ = nt;
    return {};
  }

  const IMAGE_NT_HEADERS& nt() const { return *nt_; }

  // The pointer goes into bytes_, which is filled once by the constructor, and is good for as long
  // as the PeFile lives. Null when the object would not fit in the file.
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
    // Empty also when no section's raw data covers rva, so callers take an empty string as no
    // usable name.
    if (!Offset(rva, offset)) return {};
    std::string s;
    for (; offset < bytes_.size() && bytes_[offset]; ++offset) s += bytes_[offset];
    return offset < bytes_.size() ? s : std::string();
  }

  // The section that holds rva in the image, or null.
  const IMAGE_SECTION_HEADER* SectionOf(DWORD rva) const {
    for (WORD i = 0; i < nt_->FileHeader.NumberOfSections; ++i) {
      const IMAGE_SECTION_HEADER& s = Section(i);
      // A virtual size of 0 means that the raw size counts.
      const DWORD size = s.Misc.VirtualSize ? s.Misc.VirtualSize : s.SizeOfRawData;
      if (rva >= s.VirtualAddress && rva - s.VirtualAddress < size) return &s;
    }
    return nullptr;
  }

 private:
  std::string CutShort(std::uint64_t needed) const {
    return NotLoadable("the file is cut short (" + std::to_string(bytes_.size()) +
                       " bytes; its headers call for " + std::to_string(needed) + ")");
  }

  const IMAGE_SECTION_HEADER& Section(WORD i) const {
    // Not tested for null: i must be below NumberOfSections, and Problem has checked that the
    // whole table fits before the first call.
    return *At<IMAGE_SECTION_HEADER>(sectionsAt_ + i * sizeof(IMAGE_SECTION_HEADER));
  }

  // Goes by the raw size, where SectionOf goes by the size in memory: an address in a section's
  // zero-filled tail has a section but no file offset. With VirtualAddress 0x1000 and raw data at
  // 0x400, rva 0x1010 gives 0x410.
  bool Offset(DWORD rva, std::size_t& offset) const {
    for (WORD i = 0; i < nt_->FileHeader.NumberOfSections; ++i) {
      const IMAGE_SECTION_HEADER& s = Section(i);
      if (rva >= s.VirtualAddress && rva - s.VirtualAddress < s.SizeOfRawData) {
        offset = s.PointerToRawData + (rva - s.VirtualAddress);
        return true;
      }
    }
    return false;
  }

  std::vector<char> bytes_;
  const IMAGE_NT_HEADERS* nt_ = nullptr;
  std::size_t sectionsAt_ = 0;
};

// Each of the module's two entry points must be exported by name and lie in code: an export
// that is data would be called as code, and a forwarded one names another DLL's function.
std::string CheckExports(const PeFile& pe) {
  const IMAGE_DATA_DIRECTORY& dir =
      pe.nt().OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  // Without an export table exports stays null, the search loop does not run, and the first name
  // is reported as not exported.
  const auto* exports =
      dir.VirtualAddress ? pe.AtRva<IMAGE_EXPORT_DIRECTORY>(dir.VirtualAddress) : nullptr;
  for (const char* name : Exports) {
    std::optional<DWORD> found;
    for (DWORD i = 0; exports && i < exports->NumberOfNames && !found; ++i) {
      // Names and ordinals are parallel arrays, and the ordinal, not i, is the index into the
      // functions. If the name at i = 0 has ordinal 3, its address is the fourth entry, 12 bytes
      // into AddressOfFunctions.
      const auto* nameRva = pe.AtRva<DWORD>(exports->AddressOfNames + i * 4);
      const auto* ordinal = pe.AtRva<WORD>(exports->AddressOfNameOrdinals + i * 2);
      if (!nameRva || !ordinal) break;
      if (pe.StringAt(*nameRva) != name) continue;
      if (*ordinal >= exports->NumberOfFunctions) break;
      const auto* rva = pe.AtRva<DWORD>(exports->AddressOfFunctions + *ordinal * 4u);
      if (rva) found = *rva;
    }
    if (!found) return NotMission(std::string("it does not export ") + name);
    const IMAGE_SECTION_HEADER* s = pe.SectionOf(*found);
    // An address inside the export directory itself points to the text of a forward, not to code.
    const bool forwarded = *found >= dir.VirtualAddress && *found - dir.VirtualAddress < dir.Size;
    if (forwarded || !s || !(s->Characteristics & (IMAGE_SCN_MEM_EXECUTE | IMAGE_SCN_CNT_CODE)))
      return NotMission(std::string("its ") + name + " is data, not a function");
  }
  return {};
}

// Why the module file cannot be bound: the first function that it imports by name from this
// executable and that this executable does not export, or that it imports from a system DLL
// already loaded here and that DLL lacks; empty when there is none. Windows refuses such a
// module with error 127 and no name; wine even loads it and binds a stub that aborts the host
// when the module calls it (a damaged import table does the same with the runtime's names).
// Both are better met before the load.
std::string MissingImport(const PeFile& pe) {
  char self[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string exe(self, n);
  // Only the file name is kept, in lower case, since import tables give DLL names without a folder
  // and Windows ignores their case.
  exe = Lowercase(exe.substr(exe.find_last_of("/\\") + 1));
  HMODULE host = GetModuleHandleA(nullptr);

  const IMAGE_DATA_DIRECTORY& dir =
      pe.nt().OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (dir.VirtualAddress == 0) return {};
  for (DWORD at = dir.VirtualAddress;; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
    const auto* imp = pe.AtRva<IMAGE_IMPORT_DESCRIPTOR>(at);
    // The list ends with a zeroed descriptor; one outside the file's sections ends it as well.
    if (!imp || imp->Name == 0) return {};
    const std::string dll = pe.StringAt(imp->Name);
    const bool fromHost = Lowercase(dll) == exe;
    // A DLL not loaded yet is the loader's to find, or to refuse the file for.
    HMODULE from = fromHost ? host : dll.empty() ? nullptr : GetModuleHandleA(dll.c_str());
    if (!from) continue;
    // Both lists name the imports on disk, but the loader overwrites the one at FirstThunk with
    // addresses, so the original is preferred. Some files carry no original list.
    DWORD thunks = imp->OriginalFirstThunk ? imp->OriginalFirstThunk : imp->FirstThunk;
    for (DWORD t = thunks;; t += sizeof(IMAGE_THUNK_DATA)) {
      const auto* thunk = pe.AtRva<IMAGE_THUNK_DATA>(t);
      if (!thunk || thunk->u1.AddressOfData == 0) break;
      if (IMAGE_SNAP_BY_ORDINAL(thunk->u1.Ordinal)) {
        const WORD ordinal = static_cast<WORD>(IMAGE_ORDINAL(thunk->u1.Ordinal));
        // An import by number from the host is passed over; only other DLLs are asked for it.
        if (!fromHost && !GetProcAddress(from, MAKEINTRESOURCEA(ordinal)))
          return NotLoadable("it needs the function #" + std::to_string(ordinal) + " of " +
                             Escaped(dll) + ", which this system lacks");
        continue;
      }
      // Each name is preceded by a two-byte hint, which the offset of Name steps over. An
      // unreadable name comes back empty and is skipped.
      std::string name = pe.StringAt(static_cast<DWORD>(thunk->u1.AddressOfData) +
                                     offsetof(IMAGE_IMPORT_BY_NAME, Name));
      if (name.empty() || GetProcAddress(from, name.c_str())) continue;
      return NotLoadable(fromHost ? "it needs the host function " + Escaped(name) +
                                        ", which this host lacks"
                                  : "it needs the function " + Escaped(name) + " of " +
                                        Escaped(dll) + ", which this system lacks");
    }
  }
}

#endif

}  // namespace

#if !defined(_WIN32)

// The path is examined with stat before it is opened, so that a pipe or device is named for what
// it is and not opened.
std::string ModuleFileProblem(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return NotRegular(st.st_mode);
  // Not blocking: the path may have turned into a FIFO since.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == EACCES ? "it cannot be read" : std::strerror(errno);
  std::string problem;
  // Asked again of the open descriptor, because the path may have come to name something else
  // after stat. The size handed to FileBytes is thus that of the file actually read.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    problem = "it is not a regular file";
  else
    problem = ElfModule(FileBytes(fd, static_cast<std::uint64_t>(st.st_size))).Problem();
  close(fd);
  return problem;
}

#else

// The size is checked before PeFile is made, as its constructor loads the whole file into memory.
// The limit is 2 to the 28th, 268435456 bytes, and a file of exactly that size still passes.
std::string ModuleFileProblem(const std::string& path) {
  struct _stat64 st {};
  if (_stat64(path.c_str(), &st) != 0) return std::strerror(errno);
  if ((st.st_mode & S_IFMT) != S_IFREG) return NotRegular(st.st_mode);
  // The checks read the whole file; no module comes near this size.
  if (st.st_size > (std::int64_t{1} << 28))
    return NotLoadable(std::to_string(st.st_size) + " bytes is more than any module holds");
  // A trial open, because PeFile's constructor reports no failure: an unreadable file would look
  // empty and be described as having no MZ header.
  if (!std::ifstream(path, std::ios::binary)) return "it cannot be read";
  PeFile pe(path);
  std::string problem = pe.Problem();
  // Both later checks use the headers and sections that Problem has verified, so they run only
  // when it found nothing.
  if (problem.empty()) problem = CheckExports(pe);
  if (problem.empty()) problem = MissingImport(pe);
  return problem;
}

#endif

}  // namespace gamehost
