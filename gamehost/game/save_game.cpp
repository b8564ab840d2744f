/*
 * Turns a session into one checksummed text and back. Saving walks the world through Writer, adds
 * the module's name, the random state and the bytes of its registered variables, and replaces the
 * file. Loading checks the seal, parses through Reader into locals, compares them with the loaded
 * module and its scenario, and changes the session last. So the module must have registered its
 * variables, and the scenario's world be set up, before a load. The text holds no field names, so
 * the writing and reading functions must keep the same order.
 */
#include "game/save_game.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <sstream>
#include <vector>

#include "boundary/crt_rand.h"
#include "boundary/escape.h"
#include "boundary/host.h"
#include "game/output_file.h"
#include "world/world_fields.h"

namespace gamehost {

namespace {

// Format 3 added the host's own state (the runtime's random sequence); older files are refused.
constexpr const char* Magic = "gamehost-save 3";
// This is a prefix of Magic too, so the test for an older file must first rule out the current
// first line.
constexpr const char* OlderMagic = "gamehost-save ";

// The checksum of a save's body: FNV-1a, in 16 hex digits.
std::string Checksum(const std::string& body) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : body) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char sum[32];
  // Padding with zeros keeps the sum at 16 digits, whatever its value.
  std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(h));
  return sum;
}

// Tokens are separated by single spaces; a string is written as its length, ':', its bytes.
class Writer {
 public:
  Writer& Line(const char* key) {
    // The newline goes before each key but the first, so the body ends without one and SealedSave
    // adds it.
    if (!out_.empty()) out_ += '\n';
    out_ += key;
    return *this;
  }
  Writer& Int(std::int64_t v) {
    out_ += ' ';
    out_ += std::to_string(v);
    return *this;
  }
  // The length in front lets a name hold spaces, colons or newlines without being escaped: "ab c"
  // becomes " 4:ab c", and Reader::Str takes exactly 4 bytes after the colon.
  Writer& Str(const std::string& s) {
    out_ += ' ';
    out_ += std::to_string(s.size());
    out_ += ':';
    out_ += s;
    return *this;
  }
  Writer& Hex(const unsigned char* bytes, std::size_t n) {
    static const char* digits = "0123456789abcdef";
    // The space is written even when n is 0, because Reader::Hex asks for it before it looks for
    // digits.
    out_ += ' ';
    for (std::size_t i = 0; i < n; ++i) {
      out_ += digits[bytes[i] >> 4];
      out_ += digits[bytes[i] & 15];
    }
    return *this;
  }
  std::string Finish() const { return SealedSave(out_); }

 private:
  std::string out_;
};

// Thrown by Reader, and by the functions that use it, when the text breaks the format or a value
// is out of range. It carries no detail; LoadGameText turns it into one message.
struct Malformed {};

// Walks the body from front to back, mirroring Writer call for call. It keeps a reference to the
// body, which must outlive it, and pos_ never passes the end.
class Reader {
 public:
  explicit Reader(const std::string& body) : s_(body) {}
  // Matches the key as a prefix only. A longer word in the file is caught by the next call, which
  // wants a space or a newline right after the key.
  void Expect(const char* key) {
    SkipNewline();
    std::size_t n = std::strlen(key);
    if (s_.compare(pos_, n, key) != 0) throw Malformed{};
    pos_ += n;
  }
  std::int64_t Int() {
    Space();
    std::size_t start = pos_;
    if (pos_ < s_.size() && s_[pos_] == '-') ++pos_;
    while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
    // A lone "-" gets past this test, but std::stoll then throws invalid_argument, as it throws
    // out_of_range for a number beyond 64 bits. LoadGameText catches both as std::exception.
    if (pos_ == start) throw Malformed{};
    return std::stoll(s_.substr(start, pos_ - start));
  }
  std::int64_t Within(std::int64_t lo, std::int64_t hi) {
    std::int64_t v = Int();
    if (v < lo || v > hi) throw Malformed{};
    return v;
  }
  // With a max of -1, as for an index into an empty list, every value is refused.
  std::int64_t Count(std::int64_t max) { return Within(0, max); }
  std::int32_t Int32(std::int64_t lo = INT32_MIN, std::int64_t hi = INT32_MAX) {
    return static_cast<std::int32_t>(Within(lo, hi));
  }
  // A count of records of `tokens` numbers or strings each, which the bytes left must be able to
  // hold (each token takes at least a space and a digit): a count that the file cannot back is
  // refused before anything that large is made.
  std::size_t Records(std::int64_t max, std::int64_t tokens = 1) {
    const std::int64_t n = Count(max);
    // With 60 bytes left and records of 3 tokens, at most 60 / 6 = 10 records are accepted. The
    // callers' token counts must therefore not exceed what Writer puts out for one record, or
    // whole files would be refused.
    if (n > static_cast<std::int64_t>((s_.size() - pos_) / (2 * static_cast<std::size_t>(tokens))))
      throw Malformed{};
    return static_cast<std::size_t>(n);
  }
  std::string Str() {
    // A string longer than 1048576 bytes is refused, whatever the file holds.
    std::int64_t n = Count(1 << 20);
    if (pos_ >= s_.size() || s_[pos_] != ':') throw Malformed{};
    ++pos_;
    if (pos_ + static_cast<std::size_t>(n) > s_.size()) throw Malformed{};
    std::string v = s_.substr(pos_, static_cast<std::size_t>(n));
    pos_ += static_cast<std::size_t>(n);
    return v;
  }
  std::vector<unsigned char> Hex() {
    Space();
    std::vector<unsigned char> out;
    auto digit = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      return -1;
    };
    // Stops at the first character that is not a digit, normally the newline before the next key.
    // An odd number of digits throws, since the second half of the last byte is then no digit; no
    // digits at all give an empty result.
    while (pos_ + 1 < s_.size() && digit(s_[pos_]) >= 0) {
      int hi = digit(s_[pos_]), lo = digit(s_[pos_ + 1]);
      if (lo < 0) throw Malformed{};
      out.push_back(static_cast<unsigned char>(hi * 16 + lo));
      pos_ += 2;
    }
    return out;
  }
  bool AtEnd() const { return pos_ == s_.size(); }

 private:
  void Space() {
    if (pos_ >= s_.size() || s_[pos_] != ' ') throw Malformed{};
    ++pos_;
  }
  void SkipNewline() {
    // The first key has no newline before it, just as Writer::Line leaves it out for an empty
    // text.
    if (pos_ != 0) {
      if (pos_ >= s_.size() || s_[pos_] != '\n') throw Malformed{};
      ++pos_;
    }
  }
  const std::string& s_;
  std::size_t pos_ = 0;
};

// The mission state of the world: production, timers, resources, collectors and scripts.
void WriteMission(Writer& w, const WorldState& world) {
  // One triple for each group, in the order of the group list, which WriteWorld has already
  // written with names and members.
  w.Line("production").Int(static_cast<std::int64_t>(world.groups.size()));
  for (const Group& g : world.groups)
    w.Int(g.productionPeriod).Int(g.nextProduction).Int(g.produced);
  // Stopped timers are left out, so the count has to be taken before the list, and each timer
  // carries its index.
  std::int64_t running = 0;
  for (const HostTimer& t : world.timers) running += t.running;
  w.Line("timers").Int(running);
  for (std::size_t i = 0; i < world.timers.size(); ++i)
    if (world.timers[i].running)
      w.Int(static_cast<std::int64_t>(i)).Int(world.timers[i].reported).Int(world.timers[i].end);
  w.Line("resources").Int(static_cast<std::int64_t>(world.resources.size()));
  for (const auto& [key, amount] : world.resources) w.Int(key.first).Int(key.second).Int(amount);
  w.Line("collectors").Int(static_cast<std::int64_t>(world.buildingCollectors.size()));
  for (const auto& [nation, group] : world.buildingCollectors) w.Int(nation).Int(group);
  w.Line("scripts").Int(static_cast<std::int64_t>(world.scripts.size()));
  for (const PlayerScript& p : world.scripts) {
    w.Line("p")
        .Int(p.group)
        .Int(static_cast<std::int64_t>(p.current))
        .Int(p.nextOrder)
        .Int(static_cast<std::int64_t>(p.steps.size()));
    for (const ScriptStep& st : p.steps) w.Int(st.zone).Int(st.hunt);
  }
}

// Each list is written as its count and then its items, so that the reader can size it before
// filling it. A field added here needs the same place in ReadWorld and another Magic, or older
// files would be misread. Rules, units and zones go through tables that both sides share, so their
// order agrees by itself.
void WriteWorld(Writer& w, const WorldState& world) {
  w.Line("tick").Int(world.tick).Int(world.time);
  w.Line("rules");
  for (const RuleField& f : RuleFields) w.Int(world.rules.*f.member);
  w.Line("nation").Int(world.localNation).Int(world.difficulty);
  w.Line("triggers").Hex(world.triggers.data(), world.triggers.size());
  w.Line("units").Int(static_cast<std::int64_t>(world.units.size()));
  for (const Unit& u : world.units) {
    w.Line("u");
    for (const UnitField& f : UnitFields) w.Int(f.get(u));
  }
  w.Line("zones").Int(static_cast<std::int64_t>(world.zones.size()));
  for (const Zone& z : world.zones) {
    w.Line("z").Str(z.name);
    for (const ZoneField& f : ZoneFields) w.Int(f.get(z));
  }
  w.Line("groups").Int(static_cast<std::int64_t>(world.groups.size()));
  for (const Group& g : world.groups) {
    w.Line("g").Str(g.name).Int(g.dynamic).Int(g.nation).Int(
        static_cast<std::int64_t>(g.units.size()));
    for (UnitId id : g.units) w.Int(id);
  }
  w.Line("types").Int(world.dataListed).Int(static_cast<std::int64_t>(world.unitTypes.size()));
  for (const std::string& t : world.unitTypes) w.Str(t);
  w.Line("upgrades").Int(static_cast<std::int64_t>(world.upgrades.size()));
  for (const std::string& u : world.upgrades) w.Str(u);
  w.Line("enabled").Int(static_cast<std::int64_t>(world.typeEnabled.size()));
  for (const auto& [key, state] : world.typeEnabled) w.Int(key.first).Int(key.second).Int(state);
  w.Line("disabled").Int(static_cast<std::int64_t>(world.upgradeDisabled.size()));
  for (const auto& [nation, upgrade] : world.upgradeDisabled) w.Int(nation).Int(upgrade);
  w.Line("granted").Int(static_cast<std::int64_t>(world.initialUpgrades.size()));
  for (const auto& [group, upgrade] : world.initialUpgrades) w.Str(group).Str(upgrade);
  w.Line("formations").Int(static_cast<std::int64_t>(world.formations.size()));
  for (const std::string& f : world.formations) w.Str(f);
  w.Line("nation_upgrades").Int(static_cast<std::int64_t>(world.grantedUpgrades.size()));
  for (const GrantedUpgrade& g : world.grantedUpgrades) w.Int(g.nation).Int(g.upgrade).Int(g.level);
  w.Line("selections").Int(static_cast<std::int64_t>(world.selections.size()));
  for (const auto& [nation, selected] : world.selections) {
    w.Line("s").Int(nation).Int(static_cast<std::int64_t>(selected.size()));
    for (UnitId id : selected) w.Int(id);
  }
  // Last, because the mission state refers to groups and zones by index and the reader needs both
  // lists to check those.
  WriteMission(w, world);
}

// No list of a world that can be played is longer: a count past it is a damaged file, refused
// before anything is made that large.
constexpr std::int64_t MaxRecords = 100000000;
constexpr std::int64_t MaxVariables = 100000;  // registered variables of one module

// Every value of a field is held to the field's bounds (world_fields.h) as it is read. The
// checksum only catches accidents: a file from outside may carry any number that parses.
void ReadMission(Reader& r, WorldState& world) {
  const std::int64_t groups = static_cast<std::int64_t>(world.groups.size());
  r.Expect("production");
  // The production list has no names to match by, so its count must equal the number of groups
  // exactly.
  if (r.Count(groups) != groups) throw Malformed{};
  for (Group& g : world.groups) {
    g.productionPeriod = r.Int32(0, MaxPeriod);
    g.nextProduction = r.Int32(0, INT32_MAX);
    g.produced = r.Int32(0, INT32_MAX);
  }
  r.Expect("timers");
  // Clears all timers first: the file names just the running ones, and the others must end up
  // stopped.
  world.timers = {};
  for (std::int64_t n = r.Count(static_cast<std::int64_t>(world.timers.size())); n > 0; --n) {
    // The index is at most size - 1. An index that comes twice is accepted, and the later entry
    // wins.
    std::int64_t i = r.Count(static_cast<std::int64_t>(world.timers.size()) - 1);
    HostTimer& t = world.timers[static_cast<std::size_t>(i)];
    t.running = true;
    t.reported = r.Within(0, 1) != 0;
    t.end = r.Int32();
  }
  r.Expect("resources");
  world.resources.clear();
  for (std::size_t n = r.Records(MaxRecords, 3); n > 0; --n) {
    const std::int32_t nation = r.Int32(0, MaxNation);
    const std::int32_t kind = r.Int32();
    world.resources[{nation, kind}] = r.Int32();
  }
  r.Expect("collectors");
  world.buildingCollectors.clear();
  for (std::size_t n = r.Records(MaxRecords, 2); n > 0; --n) {
    const std::int32_t nation = r.Int32(0, MaxNation);
    // A collector must be one of the groups already read; with no groups, any entry is refused.
    world.buildingCollectors[nation] = static_cast<int>(r.Count(groups - 1));
  }
  r.Expect("scripts");
  // Five tokens at least: the "p" key, the group, the current step, the next order and the number
  // of steps.
  world.scripts.assign(r.Records(MaxRecords, 5), PlayerScript{});
  for (PlayerScript& p : world.scripts) {
    r.Expect("p");
    p.group = static_cast<int>(r.Count(groups - 1));
    p.current = static_cast<std::size_t>(r.Count(MaxRecords));
    // Half the 64-bit range, so that adding two such values cannot overflow.
    p.nextOrder = r.Within(0, INT64_MAX / 2);
    p.steps.resize(r.Records(MaxRecords, 2));
    // current may equal the number of steps, one past the last one, but not more. With 3 steps, 0
    // to 3 are accepted.
    if (p.current > p.steps.size()) throw Malformed{};
    for (ScriptStep& st : p.steps) {
      // -1 is allowed beside the real indices, for the zone here and for the group below.
      st.zone = static_cast<int>(r.Within(-1, static_cast<std::int64_t>(world.zones.size()) - 1));
      st.hunt = static_cast<int>(r.Within(-1, groups - 1));
    }
  }
}

// Fills a fresh world in the order WriteWorld wrote it. References to lists already read are
// checked on the spot; a unit's type has to wait until the types are known. Whatever throws leaves
// a half-filled world, which the caller drops.
void ReadWorld(Reader& r, WorldState& world) {
  r.Expect("tick");
  world.tick = r.Count(MaxTicks);
  world.time = r.Int32(0, INT32_MAX);
  r.Expect("rules");
  for (const RuleField& f : RuleFields)
    world.rules.*f.member = static_cast<std::int32_t>(r.Within(f.lo, f.hi));
  // Each rule is within its own bounds by now, but together they may still ask for too many top
  // zones.
  if (TopZonesOf(world.rules).Count() > MaxTopZones) throw Malformed{};
  r.Expect("nation");
  world.localNation = r.Int32(0, MaxNation);
  world.difficulty = r.Int32(0, MaxDifficulty);
  r.Expect("triggers");
  std::vector<unsigned char> triggers = r.Hex();
  // The sizes must agree before the copy, which would otherwise write past the triggers or leave
  // some of them unset.
  if (triggers.size() != world.triggers.size()) throw Malformed{};
  std::memcpy(world.triggers.data(), triggers.data(), triggers.size());
  r.Expect("units");
  world.units.assign(r.Records(MaxRecords, std::size(UnitFields) + 1), Unit{});
  for (std::size_t i = 0; i < world.units.size(); ++i) {
    Unit& u = world.units[i];
    r.Expect("u");
    // Numbers are given by position, from 1, so the first unit is 1 and the last is the size of
    // the list. That leaves 0 free to mean no unit.
    u.id = static_cast<UnitId>(i + 1);
    for (const UnitField& f : UnitFields)
      f.set(u, f.kind == UnitField::Kind::UnitNumber
                   ? r.Count(static_cast<std::int64_t>(world.units.size()))
                   : r.Within(f.lo, f.hi));
    // Can be compared only after all fields are set, as the two are read separately.
    if (u.strength > u.fullStrength) throw Malformed{};
  }
  r.Expect("zones");
  world.zones.assign(r.Records(MaxRecords, std::size(ZoneFields) + 2), Zone{});
  for (Zone& z : world.zones) {
    r.Expect("z");
    z.name = r.Str();
    for (const ZoneField& f : ZoneFields) f.set(z, r.Within(f.lo, f.hi));
  }
  r.Expect("groups");
  world.groups.assign(r.Records(MaxRecords, 5), Group{});
  for (Group& g : world.groups) {
    r.Expect("g");
    g.name = r.Str();
    g.dynamic = r.Within(0, 1) != 0;
    g.nation = r.Int32(-1, MaxNation);
    g.units.resize(r.Records(MaxRecords));
    for (UnitId& id : g.units) {
      id = static_cast<UnitId>(r.Count(static_cast<std::int64_t>(world.units.size())));
      // Unlike a unit's own fields, a group's list may not hold 0: each entry must be a real unit.
      if (id == 0) throw Malformed{};
    }
  }
  r.Expect("types");
  world.dataListed = r.Within(0, 1) != 0;
  world.unitTypes.resize(r.Records(MaxRecords));
  for (std::string& t : world.unitTypes) t = r.Str();
  const std::int64_t types = static_cast<std::int64_t>(world.unitTypes.size());
  // The units come before the types in the file, so their upper bound is known only here.
  for (const Unit& u : world.units)
    if (u.type >= types) throw Malformed{};
  r.Expect("upgrades");
  world.upgrades.resize(r.Records(MaxRecords));
  for (std::string& u : world.upgrades) u = r.Str();
  const std::int64_t upgrades = static_cast<std::int64_t>(world.upgrades.size());
  r.Expect("enabled");
  world.typeEnabled.clear();
  for (std::size_t n = r.Records(MaxRecords, 3); n > 0; --n) {
    const std::int32_t nation = r.Int32(0, MaxNation);
    // With no types listed, types - 1 is -1 and just -1 is accepted. The upgrade numbers below
    // follow the same rule.
    const std::int32_t type = r.Int32(-1, types - 1);
    world.typeEnabled[{nation, type}] = r.Int32(0, 1);
  }
  r.Expect("disabled");
  world.upgradeDisabled.clear();
  for (std::size_t n = r.Records(MaxRecords, 2); n > 0; --n) {
    const std::int32_t nation = r.Int32(0, MaxNation);
    world.upgradeDisabled.insert({nation, r.Int32(-1, upgrades - 1)});
  }
  r.Expect("granted");
  world.initialUpgrades.clear();
  for (std::size_t n = r.Records(MaxRecords, 2); n > 0; --n) {
    std::string group = r.Str();
    world.initialUpgrades.emplace_back(group, r.Str());
  }
  r.Expect("formations");
  world.formations.resize(r.Records(MaxRecords));
  for (std::string& f : world.formations) f = r.Str();
  r.Expect("nation_upgrades");
  world.grantedUpgrades.resize(r.Records(MaxRecords, 3));
  for (GrantedUpgrade& g : world.grantedUpgrades) {
    g.nation = r.Int32(0, MaxNation);
    g.upgrade = r.Int32(-1, upgrades - 1);
    g.level = r.Int32();
  }
  r.Expect("selections");
  world.selections.clear();
  for (std::size_t n = r.Records(MaxRecords, 3); n > 0; --n) {
    r.Expect("s");
    std::vector<UnitId>& selected = world.selections[r.Int32(0, MaxNation)];
    selected.resize(r.Records(MaxRecords));
    for (UnitId& id : selected) {
      id = static_cast<UnitId>(r.Count(static_cast<std::int64_t>(world.units.size())));
      if (id == 0) throw Malformed{};
    }
  }
  // Needs the groups and zones read above to check its indices.
  ReadMission(r, world);
}

}  // namespace

// The order here is the order in which LoadGameText reads. A variable's bytes are copied straight
// from the module's memory, so the module must still be loaded.
std::string SaveGameText(const Session& session) {
  Writer w;
  w.Line(Magic);
  w.Line("module").Str(session.moduleName);
  w.Line("host_rand").Int(CrtRandState());
  WriteWorld(w, session.host.world.state());
  w.Line("vars").Int(static_cast<std::int64_t>(session.host.vars.size()));
  for (const RegisteredVariable& v : session.host.vars)
    w.Line("var").Int(v.size).Hex(v.address, static_cast<std::size_t>(v.size));
  return w.Finish();
}

bool SaveGame(const Session& session, const std::string& path, std::string& error) {
  // The path is checked again first; if it may not be written, no text is built and the disk stays
  // untouched.
  return session.files.MayWrite(path, error) && ReplaceFileWith(path, SaveGameText(session), error);
}

namespace {

// A saved game of the largest world that can be played is far smaller.
constexpr std::uintmax_t MaxSaveBytes = std::uintmax_t{1} << 30;

// Looks at the kind of file before opening it, since opening a named pipe would wait for a writer.
// A missing file passes both checks and fails at the open.
bool ReadSaveFile(const std::string& path, std::string& text, std::string& error) {
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(path, ec);
  if (std::filesystem::exists(st) && !std::filesystem::is_regular_file(st)) {
    error = path + ": " +
            (std::filesystem::is_directory(st) ? "it is a folder" : "it is not a regular file") +
            ", not a saved game";
    return false;
  }
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (!ec && size > MaxSaveBytes) {
    error = path + ": not a saved game: " + std::to_string(size) + " bytes is more than any holds";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  // Copying an empty file sets the failure flag on buffer though nothing went wrong, so the end of
  // input counts as success. The empty text is then refused by LoadGameText.
  if (!in || !(buffer << in.rdbuf() || in.peek() == EOF) || in.bad()) {
    error = path + ": cannot read the saved game";
    return false;
  }
  text = buffer.str();
  return true;
}

// The references that the module holds were filled at its load, against the scenario's map and
// the game data it registered: a saved world must keep every one of them where it was, or they
// would name other objects. Empty when it does, else what differs.
template <class Item, class Name>
std::string Differs(const char* kind, const std::vector<Item>& here, const std::vector<Item>& saved,
                    Name name) {
  // Asks only that the saved list starts with all items of this one, in the same order. Extra
  // saved items at the end pass here.
  for (std::size_t i = 0; i < here.size(); ++i) {
    if (i >= saved.size())
      return std::string("it lacks the ") + kind + " " + Quoted(name(here[i])) +
             " of this scenario";
    if (name(here[i]) != name(saved[i]))
      return std::string("its ") + kind + " " + Quoted(name(saved[i])) + " is " + kind + " " +
             Quoted(name(here[i])) + " in this scenario";
  }
  return {};
}

// Zones must match exactly, while groups may have extra dynamic ones at the end, and unit types
// and upgrades may have any extra ones. None of these moves an index that the module already
// holds.
std::string MapDiffers(const WorldState& here, const WorldState& saved) {
  auto named = [](const auto& item) -> const std::string& { return item.name; };
  auto same = [](const std::string& s) -> const std::string& { return s; };
  // Dynamic groups all compare as equal whatever their names, but a dynamic group never matches
  // one of the map unless that is named "(dynamic)".
  auto group = [](const Group& g) { return g.dynamic ? std::string("(dynamic)") : g.name; };
  std::string d = Differs("zone", here.zones, saved.zones, named);
  if (d.empty()) d = Differs("group", here.groups, saved.groups, group);
  if (d.empty()) d = Differs("unit type", here.unitTypes, saved.unitTypes, same);
  if (d.empty()) d = Differs("upgrade", here.upgrades, saved.upgrades, same);
  // A saved list with fewer zones was reported above, so a different size means more, and the
  // first extra one exists.
  if (d.empty() && saved.zones.size() != here.zones.size())
    d = "its zone " + Quoted(saved.zones[here.zones.size()].name) + " is not in this scenario";
  if (d.empty()) {
    for (std::size_t i = here.groups.size(); i < saved.groups.size() && d.empty(); ++i)
      if (!saved.groups[i].dynamic)
        d = "its group " + Quoted(saved.groups[i].name) + " is not in this scenario";
  }
  return d;
}

// Of the module's variables the host knows only the references it filled: where a saved
// variable covers one, the saved bytes there must name something the saved world has (or be
// cleared, or a point record of the module's own), or the module would go on with a reference
// to nothing. Empty when they do, else what is wrong.
std::string StaleReference(const Host& host, const WorldState& saved,
                           const std::vector<std::vector<unsigned char>>& vars) {
  for (const HostObjectRef* ref : host.filledRefs) {
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(ref);
    for (std::size_t i = 0; i < vars.size() && i < host.vars.size(); ++i) {
      const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(host.vars[i].address);
      // Skips a reference that does not lie wholly inside this variable. With a variable of 16
      // bytes at 1000 and a reference of 8 bytes, one at 1008 is looked at (8 + 8 = 16) and one at
      // 1012 is not (12 + 8 = 20).
      if (at < from || at - from + sizeof(HostObjectRef) > vars[i].size()) continue;
      HostObjectRef bytes;
      // The reference is taken from the saved bytes at the same offset, not from the module's
      // memory, which still holds the present value.
      std::memcpy(bytes.bytes, vars[i].data() + (at - from), sizeof bytes.bytes);
      const RefValue v = ReadRef(&bytes);
      const char* kind = nullptr;
      std::size_t count = 0;
      switch (v.kind) {
        case RefKind::Group:
          kind = "group", count = saved.groups.size();
          break;
        case RefKind::Zone:
          kind = "zone", count = saved.zones.size();
          break;
        case RefKind::UnitType:
          kind = "unit type", count = saved.unitTypes.size();
          break;
        case RefKind::Upgrade:
          kind = "upgrade", count = saved.upgrades.size();
          break;
        case RefKind::Formation:
          kind = "formation", count = saved.formations.size();
          break;
        case RefKind::Missing:
          // Missing names are counted in the running host, as they are not part of the saved
          // world.
          kind = "missing name", count = host.missing.size();
          break;
        case RefKind::None:
        case RefKind::Point:
          // Goes on with the next variable: these kinds have no index to check.
          continue;
      }
      if (v.index >= count)
        return "saved variable #" + std::to_string(i) + " holds a reference to " + kind + " #" +
               std::to_string(v.index) + ", which the saved game lacks";
    }
  }
  return {};
}

}  // namespace

bool LoadGame(Session& session, const std::string& path, std::string& error) {
  try {
    std::string text;
    if (!ReadSaveFile(path, text, error)) return false;
    return LoadGameText(session, text, path, error);
  } catch (const std::bad_alloc&) {
    error = path + ": the saved game is too large to be read into memory";
    return false;
  }
}

// Works on text already in memory; path serves only the messages. The session stays as it was on
// every refusal, because all parsing and comparing is done on locals.
bool LoadGameText(Session& session, const std::string& text, const std::string& path,
                  std::string& error) {
  // The last line is "end <checksum>" over everything before it.
  std::string::size_type endLine = text.rfind("\nend ");
  if (text.size() < 2 || text.back() != '\n' || endLine == std::string::npos) {
    error = path + ": not a saved game, or cut short";
    return false;
  }
  std::string body = text.substr(0, endLine);
  // Skips the 5 characters of "\nend " and drops the final newline. For a body of 100 bytes the
  // text has 122, so the sum is 122 - 100 - 6 = 16 characters from position 105.
  std::string sum = text.substr(endLine + 5, text.size() - endLine - 6);
  const std::string expected = Checksum(body);
  // An older format, whole: say so rather than call it damaged.
  const std::string firstLine = body.substr(0, body.find('\n'));
  if (sum == expected && firstLine != Magic &&
      firstLine.compare(0, std::strlen(OlderMagic), OlderMagic) == 0) {
    error = path + ": saved by an older gamehost (save format " +
            Escaped(firstLine.substr(std::strlen(OlderMagic))) +
            "); this one reads format 3, which also carries the host's random sequence: play the " +
            "game to that tick and save it again";
    return false;
  }
  if (sum != expected || body.compare(0, std::strlen(Magic), Magic) != 0) {
    error = path + ": not a saved game, or damaged";
    return false;
  }
  WorldState world;
  std::string moduleName;
  std::uint32_t randState = 0;
  std::vector<std::vector<unsigned char>> vars;
  try {
    Reader r(body);
    r.Expect(Magic);
    r.Expect("module");
    moduleName = r.Str();
    // Checked before the world is read, so that a save of another module is named as such and its
    // variables are never compared.
    if (moduleName != session.moduleName) {
      error = path + ": this game was saved by module " + Escaped(moduleName) + ", not " +
              Escaped(session.moduleName);
      return false;
    }
    r.Expect("host_rand");
    // The state is an unsigned 32-bit number, so Int32 would refuse its upper half.
    randState = static_cast<std::uint32_t>(r.Count(0xFFFFFFFFll));
    ReadWorld(r, world);
    r.Expect("vars");
    vars.resize(r.Records(MaxVariables, 3));
    for (auto& v : vars) {
      r.Expect("var");
      std::int64_t size = r.Count(MaxVariableSize);
      v = r.Hex();
      // The size is stored beside the bytes, so a variable with digits lost or added is refused.
      if (static_cast<std::int64_t>(v.size()) != size) throw Malformed{};
    }
    // Anything left after the last variable means the text is not what Writer makes.
    if (!r.AtEnd()) throw Malformed{};
  } catch (const Malformed&) {
    error = path + ": not a saved game, or damaged";
    return false;
  } catch (const std::exception&) {
    error = path + ": not a saved game, or damaged";
    return false;
  }
  const std::vector<RegisteredVariable>& registered = session.host.vars;
  // Variables have no names in the file and are matched by position, so the module must register
  // the same sizes in the same order as when it was saved. The copy at the end relies on this
  // check for its bounds.
  bool same = registered.size() == vars.size();
  for (std::size_t i = 0; same && i < vars.size(); ++i)
    same = registered[i].size == static_cast<std::int32_t>(vars[i].size());
  if (!same) {
    error = path + ": the saved variables do not match what module " + session.moduleName +
            " registers";
    return false;
  }
  // Comes after the size check, as it pairs saved bytes with registered addresses by position.
  if (const std::string d = StaleReference(session.host, world, vars); !d.empty()) {
    error = path + ": " + d;
    return false;
  }
  if (const std::string d = MapDiffers(session.host.world.state(), world); !d.empty()) {
    error = path + ": the game was saved on another map: " + d;
    return false;
  }
  // From here on the session changes and nothing is refused any more, so a new check belongs above
  // this line.
  session.host.world.Restore(std::move(world));
  for (std::size_t i = 0; i < vars.size(); ++i)
    std::memcpy(registered[i].address, vars[i].data(), vars[i].size());
  SetCrtRandState(randState);
  // Takes the tick from the world just restored, so it must follow Restore.
  session.SkipTimelineTo(session.host.world.tick());
  return true;
}

// The sum covers the body alone, without the newline and "end " after it, which is what
// LoadGameText cuts out again. The body must not end with a newline of its own, or the reader
// finds text left over.
std::string SealedSave(const std::string& body) {
  return body + "\nend " + Checksum(body) + "\n";
}

}  // namespace gamehost
