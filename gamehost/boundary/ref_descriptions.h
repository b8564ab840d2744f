// How the transcript names what a module's reference or address stands for: `group "Player0"`,
// `zone "Z1"`, `dyn #3`, `point (500,500) r2000`, `var #0`, `@2`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "boundary/host_refs.h"
#include "boundary/text_buffer.h"
#include "world/world.h"

namespace gamehost {

struct MissingName {
  RefKind wanted;
  std::string name;
};

struct RegisteredVariable {
  unsigned char* address;
  std::int32_t size;
};

// The word for a kind, as descriptions of missing names and the host's warnings write it.
const char* KindWord(RefKind kind);

// The descriptions made so far, kept for the next call that names the same object, and the
// ordinals of the addresses seen. What a reference names is read from world, missing and vars,
// which the host passes on each call.
class RefDescriptions {
 public:
  void AppendDescription(TextBuffer& out, const HostObjectRef* ref, const World& world,
                         const std::vector<MissingName>& missing) const;
  // The common case of that, inline: a named object described before. False for any other.
  bool AppendKept(TextBuffer& out, const HostObjectRef* ref, const World& world) const;
  void AppendAddress(TextBuffer& out, const void* address);  // "@N": N-th distinct address
  void AppendVar(TextBuffer& out, const void* address, const std::vector<RegisteredVariable>& vars);

 private:
  struct NamedDescription {
    std::string name, text;
    // The text again, in room of a fixed size that is copied whole when the text fits.
    static constexpr std::size_t Room = 32;
    char fixed[Room] = {};
  };
  // The name of a named object (kind Group + which), or null for an index out of range or a
  // dynamic group.
  static const std::string* NameOf(const World& world, std::uint32_t which, std::uint32_t index);
  // Describes a named object afresh, and keeps the description in named_[cache].
  void AppendNamed(TextBuffer& out, int cache, RefKind kind, std::uint32_t index,
                   const std::string& name) const;
  mutable std::vector<NamedDescription> named_[4];  // groups, zones, unit types, upgrades
  std::unordered_map<const void*, int> ordinals_;
};

// a == b, for names of a few bytes: inline, in overlapping words.
inline bool SameName(const std::string& a, const std::string& b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  const char *x = a.data(), *y = b.data();
  const auto same = [&](auto word) {
    using Word = decltype(word);
    const Ends<Word> p(x, n), q(y, n);
    return ((p.head ^ q.head) | (p.tail ^ q.tail)) == 0;
  };
  if (n >= 8 && n <= 16) return same(std::uint64_t{});
  if (n >= 4 && n < 8) return same(std::uint32_t{});
  return std::memcmp(x, y, n) == 0;
}

static_assert(static_cast<std::uint32_t>(RefKind::Upgrade) -
                      static_cast<std::uint32_t>(RefKind::Group) ==
                  3,
              "named kinds are numbered as RefDescriptions::named_ keeps them");

inline const std::string* RefDescriptions::NameOf(const World& world, std::uint32_t which,
                                                  std::uint32_t index) {
  switch (which) {
    case 0:
      return index < world.groups().size() && !world.groups()[index].dynamic
                 ? &world.groups()[index].name
                 : nullptr;
    case 1:
      return index < world.zones().size() ? &world.zones()[index].name : nullptr;
    case 2:
      return index < world.unitTypes().size() ? &world.unitTypes()[index] : nullptr;
    case 3:
      return index < world.upgrades().size() ? &world.upgrades()[index] : nullptr;
  }
  return nullptr;
}

inline bool RefDescriptions::AppendKept(TextBuffer& out, const HostObjectRef* ref,
                                        const World& world) const {
  // A traced game describes the same few objects on every tick: each description is made once
  // and kept beside the name it was made from, which is checked, so that a world replaced by a
  // saved game is described afresh.
  if (!ref) return false;
  const std::uint32_t which = LoadLe32(ref->bytes + 4) - static_cast<std::uint32_t>(RefKind::Group);
  const std::uint32_t index = LoadLe32(ref->bytes);
  if (which >= 4 || index >= named_[which].size()) return false;
  const NamedDescription& d = named_[which][index];
  const std::string* name = NameOf(world, which, index);
  const std::size_t n = d.text.size();
  if (!name || !n || !SameName(d.name, *name)) return false;
  if (n > NamedDescription::Room) {
    out.Append(d.text);
  } else {
    char* at = out.Claim(NamedDescription::Room);
    std::memcpy(at, d.fixed, NamedDescription::Room);
    out.Commit(at + n);
  }
  return true;
}

}  // namespace gamehost
