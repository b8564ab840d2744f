#include "cli/course.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "boundary/escape.h"
#include "cli/picture.h"
#include "cli/timeline.h"
#include "cli/viewer.h"
#include "game/output_file.h"
#include "game/session.h"

namespace gamehost {

void AddCourseOptions(CLI::App& run, CourseOptions& o) {
  CLI::Option* timeline = run.add_option(
      "--timeline", o.timelinePath,
      "Write the course of the game to FILE as a table (CSV): one row per sample and per page, "
      "message or outcome");
  CLI::Option* picture = run.add_option(
      "--picture", o.picturePath,
      "Draw the course of the game to FILE (SVG): strength of each nation, zone control, "
      "pages, messages and the outcome over game time, and small maps");
  CLI::Option* viewer = run.add_option(
      "--viewer", o.viewerPath,
      "Write a page (HTML) that replays the game: the map at each sample, the strength, the "
      "zones, the pages, messages and outcome, and the time each module call took");
  run.add_option(
         "--every", o.every,
         "Sample every N ticks (default: one of 1, 2, 10, 20, 100, ... ticks, chosen so that "
         "a run keeps at most 300 samples)")
      ->check(CLI::Range(std::int64_t{1}, std::int64_t{100000000}))
      ->check(
          [timeline, picture, viewer](const std::string&) {
            return timeline->count() + picture->count() + viewer->count() > 0
                       ? std::string()
                       : std::string("needs --timeline, --picture or --viewer");
          },
          "");
  run.add_option("--map-at", o.mapAt,
                 "Add a map of the world after tick TICK to the picture (repeatable)")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->type_name("TICK")
      ->check(CLI::Range(std::int64_t{0}, std::int64_t{100000000}))
      ->needs(picture);
}

bool ClaimCourseFiles(const CourseOptions& o, RunFiles& files, std::string& error) {
  return (o.timelinePath.empty() || files.AddOutput(o.timelinePath, "the timeline", error)) &&
         (o.picturePath.empty() || files.AddOutput(o.picturePath, "the picture", error)) &&
         (o.viewerPath.empty() || ClaimViewerFile(o.viewerPath, files, error));
}

// Gives the index of the only nation with units in the zone, -1 when there is none and -2 when two
// or more share it.
int CourseSample::Holder(std::size_t zone) const {
  int holder = -1;
  for (std::size_t n = 0; n < armies.size(); ++n) {
    if (InZone(zone, n) == 0) continue;
    if (holder >= 0) return -2;
    holder = static_cast<int>(n);
  }
  return holder;
}

namespace {

// 1, 2, 10, 20, 100, 200, ...: each divides the next, so a thinned set stays regular.
std::int64_t NextInterval(std::int64_t every) {
  // The decade is the largest power of ten not above the interval: 10 gives 20, while 20 still has
  // decade 10 and gives 100.
  std::int64_t decade = 1;
  while (decade * 10 <= every) decade *= 10;
  return every == decade ? 2 * decade : 10 * decade;
}

const char* OutcomeWord(const MissionEvent& e) {
  // Whatever is not a victory reads as a defeat, so only outcome events belong here.
  return e.kind == MissionEvent::Kind::Victory ? "victory" : "defeat";
}

// The parts of the result for the table's last row, from the same record as the printed line.
void SetResult(Course& c, const Host& host, const std::string& result) {
  c.result = result;
  if (host.record.firstOutcome) {
    const MissionEvent& e = *host.record.firstOutcome;
    c.resultKind = OutcomeWord(e);
    c.resultTick = e.tick;
    c.resultTime = e.time;
  } else {
    c.resultKind = "none";
    c.resultTick = host.world.tick();
    c.resultTime = host.world.time();
  }
}

// Where a map group's label goes: the member nearest the middle of its units (the first of
// those as near), or nothing for an empty group: the middle of a spread group may be empty
// ground. places is room for the members' places, kept from call to call.
std::optional<Point> LabelPlace(const World& w, const Group& g, std::vector<Point>& places) {
  if (g.units.empty()) return std::nullopt;
  // The members' places side by side, so that the second pass does not look them up again.
  places.resize(g.units.size());
  const Unit* units = w.units().data();
  std::int64_t sx = 0, sy = 0;
  for (std::size_t i = 0; i < g.units.size(); ++i) {
    const Unit& u = units[g.units[i] - 1];
    places[i] = {u.x, u.y};
    sx += u.x;
    sy += u.y;
  }
  const std::int64_t n = static_cast<std::int64_t>(g.units.size());
  const std::int64_t mx = sx / n, my = sy / n;
  std::size_t nearest = 0;
  std::int64_t best = 0;
  for (std::size_t i = 0; i < places.size(); ++i) {
    const std::int64_t dx = places[i].x - mx, dy = places[i].y - my, d = dx * dx + dy * dy;
    if (i == 0 || d < best) {
      nearest = i;
      best = d;
    }
  }
  return places[nearest];
}

// As the transcript is written: never through a link, nor over anything but a file.
bool WriteText(const RunFiles& files, const std::string& path, const std::string& text,
               std::string& error) {
  if (!files.MayWrite(path, error)) return false;
  std::FILE* f = OpenOutputFile(path, error);
  if (!f) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // Kept at once, because fclose may change errno. The fclose comes first in the condition below
  // so that the file is closed after a short write too, and its own failure counts since it
  // flushes buffered data.
  const int code = errno;
  if (std::fclose(f) != 0 || !written) {
    error =
        Escaped(path) + ": cannot write the file (" + std::strerror(written ? errno : code) + ")";
    return false;
  }
  return true;
}

}  // namespace

CourseRecorder::CourseRecorder(const CourseOptions& options, const Session& session,
                               std::int64_t lastTick)
    : options_(options), session_(session), on_(options.wanted()) {
  if (!on_) return;
  const World& w = session.host.world;
  course_.module = session.moduleName;
  course_.scenario =
      session.scenario.name.empty() ? session.scenario.source : session.scenario.name;
  course_.localNation = w.localNation();
  course_.timePerTick = w.rules().timePerTick;
  course_.zones = w.zones();
  for (const Group& g : w.groups())
    if (!g.dynamic) course_.groups.push_back(g.name);
  // A loaded game starts at its tick; the events of the fresh module's load came before it.
  const std::size_t firstEvent = w.tick() > 0 ? session.host.events.size() : 0;
  every_ = options.every > 0 ? options.every : 1;
  // Samples at every tick of a long scenario's start would mostly be thinned out again.
  if (options.every == 0)
    while (NextInterval(every_) * static_cast<std::int64_t>(MaxRegularSamples) * 10 <=
           lastTick - w.tick())
      every_ = NextInterval(every_);
  mapAt_ = options.mapAt;
  std::sort(mapAt_.begin(), mapAt_.end());
  mapAt_.erase(std::unique(mapAt_.begin(), mapAt_.end()), mapAt_.end());
  for (std::size_t i = firstEvent; i < session.host.events.size(); ++i)
    course_.events.push_back(session.host.events[i]);
  seenEvents_ = session.host.events.size();
  TakeSample(true);
  due_ = (w.tick() / every_ + 1) * every_;
  TakeMap("start");
  while (!mapAt_.empty() && mapAt_.front() < w.tick()) {
    early_.push_back(mapAt_.front());
    mapAt_.erase(mapAt_.begin());
  }
  if (!mapAt_.empty() && mapAt_.front() == w.tick()) mapAt_.erase(mapAt_.begin());
}

void CourseRecorder::AfterTick() {
  if (!on_) return;
  const World& w = session_.host.world;
  if (!course_.samples.empty() && course_.samples.back().tick == w.tick()) return;  // not played
  const std::vector<MissionEvent>& events = session_.host.events;
  bool outcomeNow = false;
  for (; seenEvents_ < events.size(); ++seenEvents_) {
    const MissionEvent& e = events[seenEvents_];
    course_.events.push_back(e);
    if (!course_.outcome &&
        (e.kind == MissionEvent::Kind::Victory || e.kind == MissionEvent::Kind::Defeat)) {
      course_.outcome = course_.events.size() - 1;
      outcomeNow = true;
    }
  }
  if (w.tick() >= due_ && w.tick() % every_ == 0) {
    TakeSample(false);
    // A thinning may have dropped it at once.
    if (!options_.viewerPath.empty() && course_.samples.back().tick == w.tick())
      course_.samples.back().callNanos = session_.lastCallNanos;
  }
  if (w.tick() >= due_) due_ = (w.tick() / every_ + 1) * every_;
  if (outcomeNow) TakeMap(OutcomeWord(course_.events[*course_.outcome]));
  if (!mapAt_.empty() && mapAt_.front() == w.tick()) {
    mapAt_.erase(mapAt_.begin());
    if (course_.maps.back().tick != w.tick()) TakeMap("map");
  }
}

bool CourseRecorder::Finish(const std::string& result, std::FILE* err) {
  if (!on_) return true;
  const World& w = session_.host.world;
  if (course_.samples.back().tick != w.tick())
    TakeSample(true);
  else
    course_.samples.back().pinned = true;
  if (course_.maps.back().tick != w.tick()) TakeMap("end");
  if (!options_.viewerPath.empty()) PlaceLabels();
  SetResult(course_, session_.host, result);
  for (std::int64_t tick : early_)
    std::fprintf(err, "gamehost: warning: --map-at %lld: the game went on from tick %lld\n",
                 static_cast<long long>(tick), static_cast<long long>(course_.samples[0].tick));
  for (std::int64_t tick : mapAt_)
    std::fprintf(err, "gamehost: warning: --map-at %lld: the game ended after tick %lld\n",
                 static_cast<long long>(tick), static_cast<long long>(w.tick()));

  bool ok = true;
  std::string error;
  if (!options_.timelinePath.empty() &&
      !WriteText(session_.files, options_.timelinePath, TimelineCsv(course_), error)) {
    std::fprintf(err, "gamehost: %s\n", error.c_str());
    ok = false;
  }
  if (!options_.picturePath.empty() &&
      !WriteText(session_.files, options_.picturePath, PictureSvg(course_), error)) {
    std::fprintf(err, "gamehost: %s\n", error.c_str());
    ok = false;
  }
  if (!options_.viewerPath.empty() &&
      !WriteText(session_.files, options_.viewerPath, ViewerHtml(course_), error)) {
    std::fprintf(err, "gamehost: %s\n", error.c_str());
    ok = false;
  }
  return ok;
}

int CourseRecorder::NationIndex(std::int32_t nation) {
  for (std::size_t i = 0; i < course_.nations.size(); ++i)
    if (course_.nations[i] == nation) return static_cast<int>(i);
  course_.nations.push_back(nation);
  return static_cast<int>(course_.nations.size() - 1);
}

void CourseRecorder::TakeSample(bool pinned) {
  const World& w = session_.host.world;
  CourseSample s;
  if (!spare_.empty()) {  // one a thinning dropped, its lists emptied but keeping their room
    s = std::move(spare_.back());
    spare_.pop_back();
    s.armies.clear();
    s.groups.clear();
    s.inZones.clear();
    s.triggers.clear();
    s.units.clear();
    s.groupPlaces.clear();
    s.members.clear();
    s.inside.clear();
    s.callNanos = -1;
  }
  s.tick = w.tick();
  s.time = w.time();
  s.pinned = pinned;
  const std::size_t nations = course_.nations.size();
  const std::size_t zoneCount = w.zones().size();
  s.armies.resize(nations);
  s.inZones.assign(zoneCount * nations, 0);
  // The world's own counts when it keeps them (a module asked for them this tick): they spare
  // testing every unit against every zone.
  bool counted = true;
  for (std::size_t z = 0; counted && z < zoneCount; ++z)
    for (std::size_t k = 0; counted && k < nations; ++k) {
      const std::optional<std::int32_t> c =
          w.KnownCountInZone(static_cast<int>(z), course_.nations[k]);
      if (c)
        s.inZones[z * nations + k] = *c;
      else
        counted = false;
    }
  if (!counted) std::fill(s.inZones.begin(), s.inZones.end(), 0);
  struct Span {
    std::int64_t from, to;
  };
  std::vector<Span> spans;
  if (!counted)
    for (const Zone& z : w.zones())
      spans.push_back({std::int64_t{z.x} - z.radius, std::int64_t{z.x} + z.radius});
  const std::size_t tested = counted ? 0 : zoneCount;
  std::int32_t lastNation = 0;
  std::size_t n = nations;  // the index of lastNation; none yet
  const bool places = !options_.viewerPath.empty();
  if (places && !course_.samples.empty()) s.units.reserve(course_.samples.back().units.size());
  for (const Unit& u : w.units()) {
    if (!u.alive) continue;
    if (n == nations || u.nation != lastNation) {  // units of a nation mostly come together
      n = static_cast<std::size_t>(NationIndex(u.nation));
      lastNation = u.nation;
      if (n >= nations) return TakeSample(pinned);  // a nation new to the course: lay out anew
    }
    ++s.armies[n].units;
    s.armies[n].strength += u.strength;
    if (places) {
      // Field by field: a whole record built aside and copied in stalls on its bool.
      CourseSample::MapUnit& m = u.inside ? s.inside.emplace_back() : s.units.emplace_back();
      m.id = u.id;
      m.x = u.x;
      m.y = u.y;
      m.nation = static_cast<int>(n);
      m.building = u.building;
    }
    // Most units are far from most zones: a cheap test first, then the world's rule. Loaded
    // once, as the counts written in the loop might alias them.
    const std::int64_t ux = u.x;
    const Span* span = spans.data();
    std::int32_t* counts = s.inZones.data() + n;
    for (std::size_t z = 0; z < tested; ++z)
      if (ux >= span[z].from && ux <= span[z].to &&
          InCircle(u, w.zones()[z].x, w.zones()[z].y, w.zones()[z].radius))
        ++counts[z * nations];
  }
  s.groups.reserve(course_.groups.size());
  for (const Group& g : w.groups())
    if (!g.dynamic) s.groups.push_back(w.GroupCount(static_cast<int>(&g - w.groups().data())));
  // Eight triggers at a time: most are not set.
  const std::array<std::uint8_t, 256>& triggers = w.triggers();
  for (std::size_t t = 0; t < triggers.size(); t += 8) {
    std::uint64_t eight;
    std::memcpy(&eight, triggers.data() + t, sizeof eight);
    if (eight == 0) continue;
    for (std::size_t k = t; k < t + 8; ++k)
      if (triggers[k]) s.triggers.push_back(static_cast<std::uint8_t>(k));
  }
  // The labels only for the samples the thinning keeps: most of those taken are dropped.
  if (places)
    for (const Group& g : w.groups())
      if (!g.dynamic) s.members.insert(s.members.end(), g.units.begin(), g.units.end());
  regular_ += !s.pinned;
  course_.samples.push_back(std::move(s));
  if (options_.every == 0 && regular_ > MaxRegularSamples) Thin();
}

void CourseRecorder::Thin() {
  every_ = NextInterval(every_);
  std::vector<CourseSample>& samples = course_.samples;
  // Those kept move to the front in their order; the others are kept for the samples to come,
  // which spares freeing their lists and making them anew.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < samples.size(); ++i)
    if (samples[i].pinned || samples[i].tick % every_ == 0) {
      if (kept != i) std::swap(samples[kept], samples[i]);
      ++kept;
    }
  for (std::size_t i = kept; i < samples.size(); ++i) spare_.push_back(std::move(samples[i]));
  samples.resize(kept);
  regular_ = 0;
  for (const CourseSample& s : samples) regular_ += !s.pinned;
}

// As LabelPlace, from the places the samples keep.
void CourseRecorder::PlaceLabels() {
  std::vector<Point> at(session_.host.world.units().size() + 1);  // by unit id
  for (CourseSample& s : course_.samples) {
    for (const CourseSample::MapUnit& m : s.units) at[m.id] = {m.x, m.y};
    for (const CourseSample::MapUnit& m : s.inside) at[m.id] = {m.x, m.y};
    s.groupPlaces.clear();
    s.groupPlaces.reserve(s.groups.size());
    const std::int32_t* member = s.members.data();
    for (const std::int32_t count : s.groups) {
      const std::int32_t* end = member + count;
      if (count == 0) {
        s.groupPlaces.push_back({0, 0, false});
        continue;
      }
      std::int64_t sx = 0, sy = 0;
      for (const std::int32_t* m = member; m != end; ++m) {
        sx += at[*m].x;
        sy += at[*m].y;
      }
      const std::int64_t mx = sx / count, my = sy / count;
      Point nearest = at[*member];
      std::int64_t best = 0;
      for (const std::int32_t* m = member; m != end; ++m) {
        const Point p = at[*m];
        const std::int64_t dx = p.x - mx, dy = p.y - my, d = dx * dx + dy * dy;
        if (m == member || d < best) {
          nearest = p;
          best = d;
        }
      }
      s.groupPlaces.push_back({nearest.x, nearest.y, true});
      member = end;
    }
  }
}

void CourseRecorder::TakeMap(const std::string& caption) {
  const World& w = session_.host.world;
  CourseMap m;
  m.caption = caption;
  m.tick = w.tick();
  m.time = w.time();
  for (const Unit& u : w.units())
    if (u.alive && !u.inside) m.dots.push_back({u.x, u.y, NationIndex(u.nation), u.building});
  for (const Group& g : w.groups())
    if (const std::optional<Point> p = g.dynamic ? std::nullopt : LabelPlace(w, g, places_))
      m.groups.push_back({g.name, p->x, p->y});
  course_.maps.push_back(std::move(m));
}

}  // namespace gamehost
