// Scenario files that gamehost must refuse: each gets one line, "FILE[:LINE]: what is wrong",
// exit code 1, and the file stays as it was; never a crash, an assertion or a stack overflow in
// the TOML reader, nor memory past what a scenario can play.
#include <filesystem>

#include "refusal.h"

namespace {

using gamehost::testing::ExpectRefusal;
using gamehost::testing::Gamehost;
using gamehost::testing::ProcessResult;
using gamehost::testing::ScratchDir;

// Joins n copies of s end to end; n of zero or less gives an empty string. The dotted names put
// one part in front, so "b" + Repeated(".b", 40) has 41 parts, well past the limit of 16.
std::string Repeated(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

const char* Map = R"toml([[zone]]
name = "Z"
radius = 10
[[group]]
name = "G"
[[group.units]]
type = "Foot"
)toml";

// Each case is a row of the table: a file, and the text that must follow its path in the refusal.
// A new case needs only a new row.
TEST(ScenarioFiles, RefusedWithOneLineNamingTheProblem) {
  ScratchDir dir;
  // Ends the test here if there is no folder, before any case file is written.
  ASSERT_FALSE(dir.path().empty());
  // A std::string, because a const char* and a literal cannot be joined with +.
  const std::string map = Map;
  std::string crowded = "[[group]]\nname = \"G\"\n";
  // Each batch is exactly at the limit of 100000, so none is too large alone; only the sum,
  // 2,000,000, is refused.
  for (int i = 0; i < 20; ++i) crowded += "[[group.units]]\ntype = \"T\"\ncount = 100000\n";
  const std::string folder = dir.File("folder");
  std::filesystem::create_directory(folder);
  // Building the table writes all the files before the first run, so rows need file names of their
  // own: two with the same name would share one file.
  const struct {
    const char* name;
    std::string file;
    // Begins with the line number, as in ":2: ...", or with ": " alone when the problem belongs to
    // no line, as for a folder or an empty file.
    std::string problem;  // after "FILE"
  } cases[] = {
      {"a table header holding a comment", dir.Write("hash.toml", "[#"),
       ":1: a table header must name a table after its '['"},
      {"a table header cut at the line's end", dir.Write("open.toml", "ticks = 5\n[[\n"),
       ":2: a table header must name a table after its '['"},
      {"a dotted key of 131,000 parts",
       dir.Write("dotted.toml", "a" + Repeated(".a", 131000) + " = 1\n"),
       ":1: a key or table name has more than 16 parts"},
      {"a table name of 50,000 parts",
       dir.Write("table.toml", "ticks = 5\n[a" + Repeated(".a", 50000) + "]\n"),
       ":2: a key or table name has more than 16 parts"},
      {"a dotted key inside an inline table",
       dir.Write("inline.toml", "a = { b" + Repeated(".b", 40) + " = 1 }\n"),
       ":1: a key or table name has more than 16 parts"},
      {"arrays nested 300 deep",
       dir.Write("nested.toml", "a = " + Repeated("[", 300) + Repeated("]", 300) + "\n"),
       ":1: values are nested more than 32 deep"},
      {"inline tables nested 300 deep",
       dir.Write("tables.toml", "a = " + Repeated("{b = ", 300) + "1" + Repeated("}", 300) + "\n"),
       ":1: values are nested more than 32 deep"},
      {"a brace inside an array", dir.Write("brace.toml", "ticks = [\n}}\n"),
       ":2: a '}' stands inside an array, where it closes nothing"},
      {"a letter that is not ASCII after a key", dir.Write("letter.toml", "a\xD0\x9F = 1\n"),
       ":1: a character that is not ASCII stands outside a string or comment"},
      {"a letter that is not ASCII in a bad value", dir.Write("value.toml", "a = -i\"\xCE\x81\"\n"),
       ":1: a character that is not ASCII stands outside a string or comment"},
      {"a date followed by a lone digit", dir.Write("date.toml", "ticks = 2000-01-01 5\n"),
       ":1: a value is followed by a lone digit"},
      {"a full stop after a line-ending backslash",
       dir.Write("backslash.toml", "name = \"\"\"a\\\n   \xE3\x80\x82\"\"\"\n"),
       ":1: the TOML reader cannot take U+3002 after a backslash in a multi-line string"},
      {"twenty batches of 100,000 units", dir.Write("crowded.toml", crowded),
       ":1: the scenario places more than 100000 units in all"},
      {"units added by events past the limit",
       dir.Write("added.toml",
                 map + "[[event]]\ntick = 1\nadd = \"G\"\n" +
                     Repeated("[[event.units]]\ntype = \"Foot\"\ncount = 60000\n", 2)),
       ":8: the scenario places more than 100000 units in all"},
      {"an empty file", dir.Write("empty.toml", ""), ": the scenario file is empty"},
      {"only a comment", dir.Write("comment.toml", "# a scenario to come\n"),
       ":1: the scenario is empty: it sets nothing, not even a map"},
      {"a folder", folder, ": it is a folder, not a scenario file"},
      {"a device", "/dev/zero", ": it is not a regular file, not a scenario file"},
      {"a name holding a line break and an escape",
       dir.Write("name.toml", Repeated("[[zone]]\nname = \"Z\\n\\u001b[31m\"\nradius = 3\n", 2)),
       ":4: zone \"Z\\n\\x1b[31m\" is defined twice"},
      {"a key holding an escape", dir.Write("key.toml", "\"a\\u001b\" = 1\n"),
       ":1: unknown key 'a\\x1b' in the scenario"},
      {"a zone on a remove event",
       dir.Write("remove.toml",
                 map + "[[event]]\ntick = 1\nremove = \"G\"\ncount = 1\nzone = \"Z\"\n"),
       ":12: unknown key 'zone' in a remove [[event]]"},
      {"x on a trigger event",
       dir.Write("trigger.toml", "[[event]]\ntick = 1\ntrigger = 2\nx = 5\n"),
       ":4: unknown key 'x' in a trigger [[event]]"},
      {"x beside zone on an order",
       dir.Write("order.toml", map + "[[event]]\ntick = 1\norder = \"G\"\nzone = \"Z\"\nx = 5\n"),
       ":12: unknown key 'x' in an order [[event]] with 'zone'"},
      {"a count of the wrong type on a stop event",
       dir.Write("stop.toml", "[[event]]\ntick = 1\nstop = true\ncount = \"all\"\n"),
       ":4: unknown key 'count' in a stop [[event]]"},
      {"units on an order",
       dir.Write("units.toml", map + "[[event]]\ntick = 1\norder = \"G\"\nx = 1\ny = "
                                     "1\n[[event.units]]\ntype = \"Foot\"\n"),
       ":13: unknown key 'units' in an order [[event]]"},
  };
  for (const auto& c : cases) {
    // Adds the row's name to a failure's message, since all rows fail at the same source line.
    SCOPED_TRACE(c.name);
    ExpectRefusal({"run", PROBE_MODULE, "--scenario", c.file}, {c.file + c.problem}, {c.file});
  }
}

// What the reader refuses leaves scenarios that use the keys as meant playable.
TEST(ScenarioFiles, EachEventKindWithItsOwnKeysPlays) {
  ScratchDir dir;
  // Six events, one per tick from 1 to 6, cover the five kinds, with order given both ways: by
  // zone, and by x and y. Those two are separate events because one order may not hold both.
  const std::string file =
      dir.Write("events.toml", "ticks = 8\n" + std::string(Map) + R"toml([[event]]
tick = 1
trigger = 3
value = 1
[[event]]
tick = 2
order = "G"
zone = "Z"
[[event]]
tick = 3
order = "G"
x = 100
y = 100
[[event]]
tick = 4
add = "G"
[[event.units]]
type = "Foot"
count = 2
[[event]]
tick = 5
remove = "G"
count = 1
[[event]]
tick = 6
stop = true
)toml");
  ProcessResult r = Gamehost({"run", PROBE_MODULE, "--scenario", file});
  // Prints the error output on failure, which would show why the scenario was refused.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The stop comes at tick 6 of 8, so this text shows that the event ended the game and not the
  // tick limit.
  EXPECT_NE(r.out.find("stopped by the scenario"), std::string::npos) << r.out;
}

}  // namespace
