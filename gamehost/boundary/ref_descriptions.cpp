/*
 * Turns references and addresses into the short texts of the transcript. A reference is first
 * looked up among the kept descriptions; on a miss it is decoded, checked against the world's
 * current lists, and written out, and a named object's text is kept for the next call. Addresses
 * are matched to registered variables first, and otherwise numbered in order of first appearance.
 */
#include "boundary/ref_descriptions.h"

#include <cstring>
#include <string>

#include "boundary/escape.h"

namespace gamehost {

const char* KindWord(RefKind kind) {
  switch (kind) {
    case RefKind::Group:
      return "group";
    case RefKind::Zone:
      return "zone";
    case RefKind::UnitType:
      return "unit type";
    case RefKind::Upgrade:
      return "upgrade";
    case RefKind::Formation:
      return "formation";
    default:
      return "object";
  }
}

void RefDescriptions::AppendNamed(TextBuffer& out, int cache, RefKind kind, std::uint32_t index,
                                  const std::string& name) const {
  std::vector<NamedDescription>& kept = named_[cache];
  // Indexes reach this point already checked against the world's list, so a bad reference cannot
  // make the cache grow without bound. Slots skipped over stay empty, which AppendKept treats as
  // not yet described.
  if (index >= kept.size()) kept.resize(index + 1);
  NamedDescription& d = kept[index];
  TextBuffer text;
  text.Append(kind == RefKind::Group      ? "group "
              : kind == RefKind::Zone     ? "zone "
              : kind == RefKind::UnitType ? "type "
                                          : "upgrade ");
  AppendQuoted(text, name.c_str());
  d.name = name;
  d.text = std::string(text.view());
  // Bytes left from a longer earlier text may remain in fixed; AppendKept copies the full room but
  // commits only the length of text.
  if (d.text.size() <= NamedDescription::Room) std::memcpy(d.fixed, d.text.data(), d.text.size());
  out.Append(d.text);
}

void RefDescriptions::AppendDescription(TextBuffer& out, const HostObjectRef* ref,
                                        const World& world,
                                        const std::vector<MissingName>& missing) const {
  if (AppendKept(out, ref, world)) return;
  const RefValue v = ReadRef(ref);
  // A named object: groups, zones, unit types, upgrades, each kind with its cache.
  const std::string* name = nullptr;
  // The cache number must equal the kind's tag minus that of Group, since AppendKept finds the
  // slot that way; groups use 0.
  int cache = 0;
  switch (v.kind) {
    case RefKind::Group: {
      if (v.index >= world.groups().size()) break;
      const Group& g = world.groups()[v.index];
      if (!g.dynamic) {
        name = &g.name;
        break;
      }
      int ordinal = 0;
      // Counts the dynamic groups ahead of this one: with static, dynamic, static, dynamic, index
      // 3 gives "dyn #1". Returning here keeps dynamic groups out of the cache.
      for (std::uint32_t i = 0; i < v.index; ++i) ordinal += world.groups()[i].dynamic;
      out.Append("dyn #");
      out.AppendInt(ordinal);
      return;
    }
    case RefKind::Zone:
      if (v.index < world.zones().size()) name = &world.zones()[v.index].name;
      cache = 1;
      break;
    case RefKind::UnitType:
      if (v.index < world.unitTypes().size()) name = &world.unitTypes()[v.index];
      cache = 2;
      break;
    case RefKind::Upgrade:
      if (v.index < world.upgrades().size()) name = &world.upgrades()[v.index];
      cache = 3;
      break;
    case RefKind::Formation:
      out.Append("formation #");
      out.AppendInt(v.index);
      return;
    case RefKind::Missing:
      if (v.index >= missing.size()) break;
      out.Append("missing ");
      out.Append(KindWord(missing[v.index].wanted));
      out.Append(' ');
      AppendQuoted(out, missing[v.index].name.c_str());
      return;
    case RefKind::Point:
      out.Append("point (");
      out.AppendInt(v.x);
      out.Append(',');
      out.AppendInt(v.y);
      out.Append(") r");
      out.AppendInt(v.radius);
      return;
    case RefKind::None:
      break;
  }
  // Reached by a null reference, an unknown tag or an index out of range.
  if (!name) return out.Append("ref ?", 5);
  AppendNamed(out, cache, v.kind, v.index, *name);
}

void RefDescriptions::AppendAddress(TextBuffer& out, const void* address) {
  auto it = ordinals_.find(address);
  // The size is read before the insertion, so the first address becomes @1 and a repeated one
  // keeps its number.
  if (it == ordinals_.end())
    it = ordinals_.emplace(address, static_cast<int>(ordinals_.size()) + 1).first;
  out.Append('@');
  out.AppendInt(it->second);
}

void RefDescriptions::AppendVar(TextBuffer& out, const void* address,
                                const std::vector<RegisteredVariable>& vars) {
  // Only a variable's start address matches; one inside it gets an ordinal instead.
  for (std::size_t i = 0; i < vars.size(); ++i)
    if (vars[i].address == address) {
      out.Append("var #");
      out.AppendInt(static_cast<std::int64_t>(i));
      return;
    }
  AppendAddress(out, address);
}

}  // namespace gamehost
