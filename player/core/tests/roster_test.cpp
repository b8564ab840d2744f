// The roster in memory: the operations that the window's commands use.
#include "roster.h"

#include <gtest/gtest.h>

#include <vector>

namespace player {
namespace {

// The held names and records, top first, in one comparable value.
std::vector<std::string> Entries(const Roster& roster) {
  std::vector<std::string> entries;
  for (int i = 0; i < roster.count; ++i)
    entries.push_back(roster.names[i] + "=" + roster.records[i]);
  return entries;
}

// Inserts from n-1 down to 0, because each insert goes on top: RosterOf(3) inserts n2, n1, n0 and
// so reads n0, n1, n2 from the top. A refused insert fails the calling test, so n must not exceed
// RosterCapacity.
Roster RosterOf(int n) {
  Roster roster;
  for (int i = n - 1; i >= 0; --i) {
    EXPECT_TRUE(InsertAtTop(roster, "n" + std::to_string(i), "r" + std::to_string(i)));
  }
  return roster;
}

TEST(Roster, InsertAtTopPutsTheNewEntryFirst) {
  Roster roster = RosterOf(2);
  ASSERT_TRUE(InsertAtTop(roster, "new", "NEW"));
  EXPECT_EQ(Entries(roster), (std::vector<std::string>{"new=NEW", "n0=r0", "n1=r1"}));
}

TEST(Roster, InsertAtTopOnAFullRosterTouchesNothing) {
  Roster roster = RosterOf(RosterCapacity);
  const Roster before = roster;
  EXPECT_FALSE(InsertAtTop(roster, "new", "NEW"));
  // The fields are compared whole against the copy, so an insert that shifted entries before it
  // noticed the full roster would show here.
  EXPECT_EQ(roster.count, RosterCapacity);
  EXPECT_EQ(roster.names, before.names);
  EXPECT_EQ(roster.records, before.records);
}

TEST(Roster, ReplaceAtChangesOnlyThatEntry) {
  Roster roster = RosterOf(3);
  ReplaceAt(roster, 1, "x", "X");
  EXPECT_EQ(Entries(roster), (std::vector<std::string>{"n0=r0", "x=X", "n2=r2"}));
}

TEST(Roster, RemoveAtMovesTheRestUp) {
  static const struct {
    int index;
    std::vector<std::string> left;
  } cases[] = {
      {0, {"n1=r1", "n2=r2"}},
      {1, {"n0=r0", "n2=r2"}},
      {2, {"n0=r0", "n1=r1"}},
  };
  for (const auto& c : cases) {
    Roster roster = RosterOf(3);
    RemoveAt(roster, c.index);
    EXPECT_EQ(Entries(roster), c.left) << "index " << c.index;
    // After the removal count is 2, so Entries no longer looks at slot 2; it has to be checked
    // separately.
    EXPECT_EQ(roster.names[2], "") << "the freed slot keeps no stale name";
  }
  // The last entry of a full roster has nothing below it to move up, and a shift that read one
  // slot further would leave the storage.
  Roster full = RosterOf(RosterCapacity);
  RemoveAt(full, RosterCapacity - 1);
  EXPECT_EQ(full.count, RosterCapacity - 1);
}

TEST(Roster, IndexOutsideTheRosterChangesNothing) {
  // -1 lies below the first entry, 3 equals count and so is the first unused slot, and
  // RosterCapacity is one past the last slot.
  for (int index : {-1, 3, RosterCapacity}) {
    Roster roster = RosterOf(3);
    ReplaceAt(roster, index, "x", "X");
    RemoveAt(roster, index);
    EXPECT_EQ(Entries(roster), (std::vector<std::string>{"n0=r0", "n1=r1", "n2=r2"}))
        << "index " << index;
  }
}

TEST(Roster, ContainsNameIsExactAndCaseSensitive) {
  Roster roster = RosterOf(3);
  roster.count = 2;  // n2 is still in slot 2, behind count
  static const struct {
    const char* name;
    bool contained;
  } cases[] = {{"n0", true}, {"n1", true}, {"N0", false}, {"n", false}, {"n2", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(ContainsName(roster, c.name), c.contained) << c.name;
}

}  // namespace
}  // namespace player
