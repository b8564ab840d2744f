// What a module file must be before the platform loader may map it. The loader trusts the file:
// a segment past the end of a cut-off file faults inside the mapping (SIGBUS), an export that is
// data is called as code, and a file of another architecture or a FIFO gets a misleading error or
// a hang. Each of these is told apart here, from the file's own headers.
#pragma once

#include <string>

namespace gamehost {

// Empty when the file at path is a regular file holding a shared library of this host's own
// architecture whose segments (Linux) or sections (Windows) lie inside the file and which
// exports OnInit and ProcessScenary as functions. Otherwise one line saying what is wrong,
// without the path: "not a loadable module: ..." or "not a mission module: ...".
std::string ModuleFileProblem(const std::string& path);

}  // namespace gamehost
