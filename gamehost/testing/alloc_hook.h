#pragma once

namespace gamehost::testing {
// Heap requests made by module code since the test executable started.
long ModuleAllocations();
}  // namespace gamehost::testing
