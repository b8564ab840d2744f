// Saved games: the world as it stands after a tick, and the bytes of every variable that the
// module registered, in registration order.
//
// The file is text: a header naming the module, then one record a line, and a last line with a
// checksum of all before it, so that a truncated or altered file is refused whole.
#pragma once

#include <string>

#include "game/session.h"

namespace gamehost {

bool SaveGame(const Session& session, const std::string& path, std::string& error);
// The file's text; the runtime's random sequence is saved as it stands now.
std::string SaveGameText(const Session& session);

// Restores into a session whose module was just loaded fresh (its OnInit has registered its
// variables again). Refuses, with a one-line error and nothing changed, a file that is truncated,
// damaged, or written for another module or for other variables.
bool LoadGame(Session& session, const std::string& path, std::string& error);
// The same from the file's text; path only names it in the error.
bool LoadGameText(Session& session, const std::string& text, const std::string& path,
                  std::string& error);
// The text of a save whose records are `body`: body and the line "end <checksum>" over it.
// What a save is written as, and what a test or fuzz target seals a save it edited with.
std::string SealedSave(const std::string& body);

}  // namespace gamehost
