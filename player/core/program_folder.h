// Where the running program lies: Player's own files (gtc.dat, players.txt) are found there and
// never in the current directory.
#pragma once

#include <filesystem>

namespace player {

// The folder of the running executable, taken from the system's own record of its path (the
// bytes as they are on Linux, whatever their encoding; the wide path on Windows). Empty when the
// system cannot say.
std::filesystem::path ProgramFolder();

}  // namespace player
