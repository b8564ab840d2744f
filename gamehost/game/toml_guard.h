// What the TOML reader is spared: text that it cannot read safely, refused before it reads it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gamehost {

// Why the guard refuses a text, and the line where it does.
struct TomlRefusal {
  std::string message;
  std::uint32_t line;
};

// Throws TomlRefusal for nesting that would overflow the reader's stack and for what would meet
// an assertion or an unreachable point inside it. Says nothing of text that is merely not TOML.
void GuardToml(std::string_view text);

}  // namespace gamehost
