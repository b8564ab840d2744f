// Where in a module file an address lies, in the terms its author knows: the file and the offset
// from its start in memory, and, read from the file itself, the function and, where the file
// carries debug information, the source file and line.
#pragma once

#include <cstdint>
#include <string>

namespace gamehost {

// "at faulty.so+0x1139, in Fault(int), at /src/faulty.cpp:20"; what the file does not say is
// left out. Reads the file (with elfutils' libdw on Linux): not for a process that faulted.
std::string DescribeCodeAddress(const char* file, std::uint64_t offset);
// "at faulty.so+0x1139" on Linux; on Windows, of the image loaded at base in this process, with
// the nearest export ("at faulty.dll+0x1234, ProcessScenary-0x56"). Reads no file,
// takes no lock and allocates nothing but the string.
std::string BareCodeAddress(const char* file, std::uint64_t offset, std::uintptr_t base);
#if defined(_WIN32)
// The file name an image loaded at base gives itself in its export table, or "".
const char* ImageName(const unsigned char* base);
#endif

}  // namespace gamehost
