// Fuzzes the saved-game reader with any text, resealed with a fresh checksum so that the reader
// itself, not the checksum, meets each change. The session is what a module leaves after its
// load: the built-in scenario of the module that the text names (its map), and variables of the
// sizes the text lists. A save is refused with one printable line, or its world plays on.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_checks.h"
#include "game/save_game.h"
#include "game/scenario.h"

namespace {

std::string Resealed(const std::string& text) {
  return gamehost::SealedSave(text.substr(0, text.rfind("\nend ")));
}

// The name in "module N:NAME", or empty.
std::string ModuleNamed(const std::string& text) {
  const std::size_t at = text.find("\nmodule ");
  if (at == std::string::npos) return {};
  const std::size_t colon = text.find(':', at);
  const std::size_t eol = text.find('\n', at + 1);
  if (colon == std::string::npos || eol == std::string::npos || colon > eol) return {};
  return text.substr(colon + 1, eol - colon - 1);
}

constexpr int MaxFuzzedVariables = 64;
unsigned char variables[MaxFuzzedVariables][gamehost::MaxVariableSize];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = Resealed(std::string(reinterpret_cast<const char*>(data), size));
  gamehost::Session session;
  session.moduleName = ModuleNamed(text);
  if (const char* builtIn = gamehost::EmbeddedScenario(session.moduleName)) {
    gamehost::Scenario scenario;
    std::string error;
    gamehost::fuzz::Check(gamehost::ParseScenario(builtIn, "built-in", scenario, error),
                          "a built-in scenario reads");
    session.host.world = scenario.world;
  }
  for (std::size_t at = text.find("\nvar ");
       at != std::string::npos && session.host.vars.size() < MaxFuzzedVariables;
       at = text.find("\nvar ", at + 1)) {
    const long n = std::strtol(text.c_str() + at + 5, nullptr, 10);
    if (n < 1 || n > gamehost::MaxVariableSize) break;
    session.host.vars.push_back(
        {variables[session.host.vars.size()], static_cast<std::int32_t>(n)});
  }
  std::string error;
  if (!gamehost::LoadGameText(session, text, "fuzz.save", error)) {
    gamehost::fuzz::CheckOneLine(error);
    return 0;
  }
  gamehost::World& world = session.host.world;
  if (world.units().size() > 2000) return 0;
  for (int tick = 0; tick < 40; ++tick) world.Step();
  return 0;
}
