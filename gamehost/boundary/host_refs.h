// What the host writes into a module's 8-byte HostObjectRef, and how it reads one back.
//
// Layout of a reference the host filled: bytes 0-3 an index (little-endian), bytes 4-7 a tag
// 0x7E0000kk naming the kind. A module may instead pass a HostPointRef (host_api.h) where a zone
// is expected.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host_api.h"

namespace gamehost {

enum class RefKind : std::uint32_t {
  None = 0,  // zero bytes, or bytes that name nothing the host made
  Group = 0x7E000001,
  Zone = 0x7E000002,
  UnitType = 0x7E000003,
  Upgrade = 0x7E000004,
  Formation = 0x7E000005,
  Missing = 0x7E0000FF,  // a name the map or game data lacks: index into Host::missing
  Point = HOST_POINT_TAG,
};

struct RefValue {
  RefKind kind = RefKind::None;
  std::uint32_t index = 0;
  // Point records only.
  std::int32_t x = 0, y = 0, radius = 0;
};

inline std::uint32_t LoadLe32(const unsigned char* b) {
  return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
         std::uint32_t{b[3]} << 24;
}

inline void StoreLe32(unsigned char* b, std::uint32_t v) {
  b[0] = static_cast<unsigned char>(v);
  b[1] = static_cast<unsigned char>(v >> 8);
  b[2] = static_cast<unsigned char>(v >> 16);
  b[3] = static_cast<unsigned char>(v >> 24);
}

inline void FillRef(HostObjectRef* ref, RefKind kind, std::uint32_t index) {
  StoreLe32(ref->bytes, index);
  StoreLe32(ref->bytes + 4, static_cast<std::uint32_t>(kind));
}

inline RefValue ReadRef(const HostObjectRef* ref) {
  RefValue v;
  if (!ref) return v;
  std::uint32_t tag = LoadLe32(ref->bytes + 4);
  if ((tag & ~HOST_POINT_MAX_RADIUS) == HOST_POINT_TAG) {
    constexpr std::size_t x = offsetof(HostPointRef, x), y = offsetof(HostPointRef, y);
    v.kind = RefKind::Point;
    v.x = ref->bytes[x] | ref->bytes[x + 1] << 8;
    v.y = ref->bytes[y] | ref->bytes[y + 1] << 8;
    v.radius = static_cast<std::int32_t>(tag & HOST_POINT_MAX_RADIUS);
    return v;
  }
  switch (static_cast<RefKind>(tag)) {
    case RefKind::Group:
    case RefKind::Zone:
    case RefKind::UnitType:
    case RefKind::Upgrade:
    case RefKind::Formation:
    case RefKind::Missing:
      v.kind = static_cast<RefKind>(tag);
      v.index = LoadLe32(ref->bytes);
      break;
    default:
      break;
  }
  return v;
}

}  // namespace gamehost
