// The course of a game, sampled for a person to look at: the nations' armies, the groups, who is
// in which zone, and what the mission showed and decided, at moments of the run. One set of
// samples feeds both the timeline table (--timeline) and the drawing (--picture).
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "boundary/host.h"
#include "world/world.h"

namespace CLI {
class App;
}

namespace gamehost {

class RunFiles;
class Session;

struct CourseOptions {
  std::string timelinePath;         // empty: no table
  std::string picturePath;          // empty: no drawing
  std::int64_t every = 0;           // ticks between two samples; 0: the default, see DefaultEvery
  std::vector<std::int64_t> mapAt;  // ticks after which the drawing shows a map
  std::string viewerPath;           // empty: no page (cli/viewer.h)
  bool wanted() const {
    return !timelinePath.empty() || !picturePath.empty() || !viewerPath.empty();
  }
};

// --timeline, --picture, --viewer, --every and --map-at on `gamehost run`.
void AddCourseOptions(CLI::App& run, CourseOptions& options);

// Claims the table and the drawing as outputs of the run, before anything is written: false with
// one line in error when one would replace an input, another output or anything but a file.
bool ClaimCourseFiles(const CourseOptions& options, RunFiles& files, std::string& error);

// Without --every the interval is the first of 1, 2, 10, 20, 100, 200, 1000, ... that keeps the
// regular samples to at most this many, whatever the length of the run. It starts at the largest
// that still gives ten times as many over all the ticks the run may play.
constexpr std::size_t MaxRegularSamples = 300;

// Totals of a nation's living units.
struct ArmyTotals {
  std::int32_t units = 0;
  std::int64_t strength = 0;
};

// The world after a tick. Nations are indices into Course::nations (the order they were first
// seen in), which grows; a shorter vector means zero for the nations seen later.
struct CourseSample {
  std::int64_t tick = 0;
  std::int32_t time = 0;
  bool pinned = false;                 // the start or the end: kept when the samples are thinned
  std::vector<ArmyTotals> armies;      // by nation index, one for each nation known then
  std::vector<std::int32_t> groups;    // living units of each map group
  std::vector<std::int32_t> inZones;   // [zone * armies.size() + nation]: living units inside
  std::vector<std::uint8_t> triggers;  // the numbers of the triggers set
  // Only for the viewer: the units on the map, and where each map group's label goes.
  struct MapUnit {
    std::int32_t id, x, y;
    int nation;  // index
    bool building;
  };
  std::vector<MapUnit> units;
  struct GroupPlace {
    std::int32_t x, y;
    bool shown;  // false: the group has no unit
  };
  std::vector<GroupPlace> groupPlaces;  // by map group, as groups; placed at the end
  // What the label places are worked out from once the thinning is over: the map groups'
  // members one group after the other (as many as groups says), and the places of the units
  // inside buildings, which units leaves out.
  std::vector<std::int32_t> members;
  std::vector<MapUnit> inside;
  // How long the module's ProcessScenary took in the tick sampled (steady clock, nanoseconds);
  // -1 when the call was not timed (the start, an end off the sampling ticks, no viewer).
  std::int64_t callNanos = -1;

  std::int32_t InZone(std::size_t zone, std::size_t nation) const {
    return nation < armies.size() ? inZones[zone * armies.size() + nation] : 0;
  }
  ArmyTotals Army(std::size_t nation) const {
    return nation < armies.size() ? armies[nation] : ArmyTotals{};
  }
  // The nation index alone in the zone, or -1 for nobody and -2 for more than one nation.
  int Holder(std::size_t zone) const;
};

// Units and map groups at one moment, for a small map.
struct CourseMap {
  struct Dot {
    std::int32_t x, y;
    int nation;  // index
    bool building;
  };
  struct GroupLabel {
    std::string name;
    std::int32_t x, y;  // the member nearest the middle of its living units
  };
  std::string caption;
  std::int64_t tick = 0;
  std::int32_t time = 0;
  std::vector<Dot> dots;  // living units outside buildings
  std::vector<GroupLabel> groups;
};

struct Course {
  std::string module;
  std::string scenario;  // its name, or its file when it has none
  std::int32_t localNation = 0;
  std::int32_t timePerTick = 1;
  std::vector<std::int32_t> nations;  // as first seen
  std::vector<Zone> zones;
  std::vector<std::string> groups;     // the map's groups
  std::vector<CourseSample> samples;   // in tick order; the first is the start
  std::vector<MissionEvent> events;    // from the start on, in the order they came
  std::optional<std::size_t> outcome;  // index of the first victory or defeat in events
  std::vector<CourseMap> maps;         // in tick order
  // The result as `gamehost run` printed it (without "result: "), and its parts: "victory",
  // "defeat" or "none", at the first outcome's tick and time, or else those of the end.
  std::string result, resultKind;
  std::int64_t resultTick = 0;
  std::int32_t resultTime = 0;
};

// Samples a session's world as it is played. It only reads the world, so the module sees the
// same game with or without it. Does nothing when no table or drawing is asked for.
class CourseRecorder {
 public:
  // After the session started (and a saved game was loaded into it): the start. lastTick is the
  // last the run may play.
  CourseRecorder(const CourseOptions& options, const Session& session, std::int64_t lastTick);
  // Whether the module's call in tick is to be timed for the viewer: only where it is sampled,
  // so that a run pays for a few hundred clock readings, not two for every tick.
  bool TimesCallOf(std::int64_t tick) const {
    return !options_.viewerPath.empty() && tick >= due_ && tick % every_ == 0;
  }
  // After every tick played.
  void AfterTick();
  // At the end: takes the last sample and writes the files asked for, the result in the words
  // `gamehost run` printed it. A file that cannot be written gets one line on err; returns false
  // then.
  bool Finish(const std::string& result, std::FILE* err);

  const Course& course() const { return course_; }

 private:
  void TakeSample(bool pinned);
  void TakeMap(const std::string& caption);
  int NationIndex(std::int32_t nation);
  void Thin();
  void PlaceLabels();

  const CourseOptions& options_;
  const Session& session_;
  const bool on_;
  Course course_;
  std::size_t seenEvents_ = 0;  // of the host's events
  std::int64_t every_ = 1;
  // The first multiple of every_ after the ticks seen: none before it is one, which spares a
  // division at every tick.
  std::int64_t due_ = 0;
  std::size_t regular_ = 0;          // samples not pinned
  std::vector<std::int64_t> mapAt_;  // sorted, those still to take
  std::vector<std::int64_t> early_;  // asked for before the start of a loaded game
  std::vector<Point> places_;        // room for a group's members' places
  std::vector<CourseSample> spare_;  // dropped by a thinning, to be taken again
};

}  // namespace gamehost
