// The world's indexed combat, walking and zone counts against the rules played plainly: every
// unit against every other, every unit every step, every zone counted afresh. Crowds that stand
// on one spot, formations, three nations and orders given while the armies fight; and, between
// rounds, units that go into buildings and come out when they fall, die by a module's hand,
// appear (of a nation not seen before, too), walk far off the battle, a new combat range, and a
// unit put elsewhere at once (World::Teleport).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "world/world.h"

namespace gamehost {
namespace {

struct Plain {
  std::vector<Unit> units;
  Rules rules;
  std::int64_t tick = 0;

  void Step() {
    if (rules.combatPeriod > 0 && (tick + 1) % rules.combatPeriod == 0) Fight();
    for (Unit& u : units) {
      if (!u.alive || !u.hasOrder || u.engaged || u.inside) continue;
      const std::int64_t dx = u.orderX - u.x, dy = u.orderY - u.y;
      const std::int32_t dist = IntegerSqrt(dx * dx + dy * dy);
      if (dist <= u.speed) {
        u.x = u.orderX;
        u.y = u.orderY;
        u.hasOrder = false;
        if (u.entering) Enter(u);
      } else {
        u.x += static_cast<std::int32_t>(dx * u.speed / dist);
        u.y += static_cast<std::int32_t>(dy * u.speed / dist);
      }
    }
    ++tick;
  }

  void Enter(Unit& u) {
    Unit& b = units[static_cast<std::size_t>(u.entering - 1)];
    u.entering = 0;
    if (!b.alive || b.occupants >= b.capacity) return;
    u.inside = b.id;
    ++b.occupants;
    b.occupantAttack += u.attack;
  }

  void Die(Unit& u) {
    u.alive = false;
    if (u.inside) {
      Unit& b = units[static_cast<std::size_t>(u.inside - 1)];
      --b.occupants;
      b.occupantAttack -= u.attack;
      u.inside = 0;
    }
    if (u.building) {
      for (Unit& o : units)
        if (o.alive && o.inside == u.id) o.inside = 0;
      u.occupants = 0;
      u.occupantAttack = 0;
    }
  }

  void Fight() {
    const std::int64_t range2 = std::int64_t{rules.combatRange} * rules.combatRange;
    std::vector<std::int64_t> damage(units.size(), 0);
    for (Unit& u : units) {
      if (!u.alive || u.inside) continue;
      std::int64_t best = -1, bestD2 = 0;
      for (std::size_t i = 0; i < units.size(); ++i) {
        const Unit& e = units[i];
        if (!e.alive || e.inside || e.nation == u.nation) continue;
        const std::int64_t dx = e.x - u.x, dy = e.y - u.y, d2 = dx * dx + dy * dy;
        if (d2 <= range2 && (best < 0 || d2 < bestD2))
          best = static_cast<std::int64_t>(i), bestD2 = d2;
      }
      u.engaged = best >= 0;
      if (best >= 0) damage[static_cast<std::size_t>(best)] += u.attack + u.occupantAttack;
    }
    for (std::size_t i = 0; i < units.size(); ++i) {
      units[i].strength = static_cast<std::int32_t>(units[i].strength - damage[i]);
      if (damage[i] > 0 && units[i].strength <= 0) Die(units[i]);
    }
  }

  std::int32_t InCircle(const Zone& z, std::int32_t nation) const {
    std::int32_t n = 0;
    for (const Unit& u : units)
      n += u.alive && u.nation == nation && gamehost::InCircle(u, z.x, z.y, z.radius);
    return n;
  }
};

void Order(World& world, Plain& plain, UnitId id, std::int32_t x, std::int32_t y) {
  world.Order(id, x, y);
  Unit& u = plain.units[static_cast<std::size_t>(id - 1)];
  u.hasOrder = true;
  u.orderX = x;
  u.orderY = y;
  u.entering = 0;
}

UnitId Add(World& world, Plain& plain, Unit u) {
  world.AddUnit(u, -1);
  u.id = static_cast<UnitId>(plain.units.size()) + 1;
  plain.units.push_back(u);
  return u.id;
}

// A game of a seed: a combat period of 1 to 4 ticks and a range of 40 to 239, the same for the
// world and for the plain rules, and the random draws of its fixture.
struct Seeded {
  std::mt19937 random;
  World world;
  Plain plain;
  explicit Seeded(unsigned seed) : random(seed) {
    world.SetRule(&Rules::combatPeriod, 1 + Below(4));
    world.SetRule(&Rules::combatRange, 40 + Below(200));
    plain.rules = world.rules();
  }
  std::int32_t Below(std::int32_t n) {
    return static_cast<std::int32_t>(random() % static_cast<std::uint32_t>(n));
  }
};

::testing::AssertionResult Same(const World& world, const Plain& plain) {
  for (const Unit& p : plain.units) {
    const Unit& u = *world.FindUnit(p.id);
    if (u.alive != p.alive || u.strength != p.strength || u.x != p.x || u.y != p.y ||
        u.engaged != p.engaged || u.inside != p.inside)
      return ::testing::AssertionFailure()
             << "unit " << p.id << ": alive " << u.alive << " strength " << u.strength << " at "
             << u.x << "," << u.y << " engaged " << u.engaged << " inside " << u.inside
             << "; played plainly: " << p.alive << " " << p.strength << " " << p.x << "," << p.y
             << " " << p.engaged << " " << p.inside;
  }
  for (std::size_t z = 0; z < world.zones().size(); ++z)
    for (std::int32_t nation = 0; nation < 4; ++nation)
      if (world.CountInZone(static_cast<int>(z), nation) !=
          plain.InCircle(world.zones()[z], nation))
        return ::testing::AssertionFailure() << "zone " << z << " nation " << nation;
  return ::testing::AssertionSuccess();
}

TEST(WorldCombat, PlaysAsTheRulesPlainlyPlayed) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    Seeded game(seed);
    World& world = game.world;
    Plain& plain = game.plain;
    auto below = [&game](std::int32_t n) { return game.Below(n); };
    for (const Zone& z :
         {Zone{"A", 1000, 1000, 150}, Zone{"B", 1300, 900, 60}, Zone{"C", 700, 1400, 400}})
      world.AddZone(z);
    // Three nations: a block in formation each, and a crowd on one spot each.
    for (std::int32_t nation = 0; nation < 3; ++nation) {
      const std::int32_t left = 500 + nation * 350, top = 700 + below(300);
      for (int k = 0; k < 150; ++k) {
        Unit u;
        u.nation = nation;
        u.x = k < 100 ? left + k % 10 * 20 : 1000 + nation;
        u.y = k < 100 ? top + k / 10 * 20 : 1000;
        u.strength = u.fullStrength = 20 + below(60);
        u.attack = 1 + below(9);
        u.speed = 1 + below(5);
        Add(world, plain, u);
      }
    }
    for (int tick = 0; tick < 300; ++tick) {
      // New orders now and then, to a few units at a time, some onto one spot.
      if (tick % 7 == 0)
        for (int k = 0; k < 40; ++k) {
          const UnitId id = 1 + below(static_cast<std::int32_t>(plain.units.size()));
          if (plain.units[static_cast<std::size_t>(id - 1)].alive)
            Order(world, plain, id, 900 + below(3) * 50, 1000 + below(3) * 50);
        }
      world.Step();
      plain.Step();
      ASSERT_TRUE(Same(world, plain)) << "seed " << seed << " tick " << tick;
    }
    std::int32_t living = 0;
    for (const Unit& p : plain.units) living += p.alive;
    EXPECT_LT(living, static_cast<std::int32_t>(plain.units.size())) << "seed " << seed;
  }
}

TEST(WorldCombat, ChangesBetweenRoundsPlayAsThePlainRules) {
  bool wentIn = false, fell = false;
  for (unsigned seed = 1; seed <= 6; ++seed) {
    Seeded game(seed);
    World& world = game.world;
    Plain& plain = game.plain;
    auto below = [&game](std::int32_t n) { return game.Below(n); };
    for (const Zone& z : {Zone{"A", 1000, 1000, 150}, Zone{"C", 700, 1400, 400}}) world.AddZone(z);
    std::vector<UnitId> buildings, standers, raiders;
    for (std::int32_t nation = 0; nation < 3; ++nation) {
      Unit b;
      b.nation = nation;
      b.building = true;
      b.capacity = 5 + below(15);
      b.x = 600 + nation * 300;
      b.y = nation == 0 ? 1300 : 900 + below(200);
      b.strength = b.fullStrength = 200 + below(300);
      b.attack = 1 + below(5);
      b.speed = 0;
      buildings.push_back(Add(world, plain, b));
      // Units on the first building's spot, out of every enemy's reach: they go in without a
      // step while raiders walk up to them.
      for (int k = 0; k < 6 && nation == 0; ++k) {
        Unit u;
        u.x = b.x;
        u.y = b.y;
        u.attack = 1 + below(9);
        standers.push_back(Add(world, plain, u));
        Unit raider;
        raider.nation = 1;
        raider.x = b.x;
        raider.y = b.y + 450;
        raiders.push_back(Add(world, plain, raider));
      }
      for (int k = 0; k < 120; ++k) {
        Unit u;
        u.nation = nation;
        u.x = k < 80 ? 500 + nation * 350 + k % 10 * 20 : 1000 + nation;
        u.y = k < 80 ? 700 + k / 10 * 20 : 1000;
        u.strength = u.fullStrength = 20 + below(60);
        u.attack = 1 + below(9);
        u.speed = 1 + below(5);
        Add(world, plain, u);
      }
    }
    for (int tick = 0; tick < 300; ++tick) {
      const std::int32_t count = static_cast<std::int32_t>(plain.units.size());
      auto living = [&](UnitId id) { return plain.units[static_cast<std::size_t>(id - 1)].alive; };
      if (tick % 7 == 0)
        for (int k = 0; k < 30; ++k) {
          const UnitId id = 1 + below(count);
          Unit& p = plain.units[static_cast<std::size_t>(id - 1)];
          if (!p.alive || p.building || p.inside) continue;
          if (k % 5 == 0) {  // into a building of its own, or anybody's
            const UnitId b = buildings[static_cast<std::size_t>(below(3))];
            const Unit& pb = plain.units[static_cast<std::size_t>(b - 1)];
            if (!pb.alive) continue;
            world.InviteIntoBuilding(b, id);
            p.entering = b;
            p.hasOrder = true;
            p.orderX = pb.x;
            p.orderY = pb.y;
          } else if (k % 5 == 1) {  // far off the battle
            Order(world, plain, id, below(4) * 1500, below(4) * 1500);
          } else {
            Order(world, plain, id, 900 + below(3) * 50, 1000 + below(3) * 50);
          }
        }
      if (tick == 10) {
        const Unit& b = plain.units[static_cast<std::size_t>(buildings[0] - 1)];
        for (UnitId id : standers) {
          world.InviteIntoBuilding(b.id, id);
          Unit& p = plain.units[static_cast<std::size_t>(id - 1)];
          p.entering = b.id;
          p.hasOrder = true;
          p.orderX = b.x;
          p.orderY = b.y;
        }
        for (UnitId id : raiders) Order(world, plain, id, b.x, b.y);
      }
      if (tick % 13 == 5) {  // a module kills one, inside a building or not
        const UnitId id = 1 + below(count);
        if (living(id)) {
          world.Kill(id);
          plain.Die(plain.units[static_cast<std::size_t>(id - 1)]);
        }
      }
      if (tick % 17 == 3) {  // one appears, at times of a fourth nation
        Unit u;
        u.nation = below(4);
        u.x = 800 + below(400);
        u.y = 900 + below(300);
        u.strength = u.fullStrength = 30;
        u.attack = 4;
        Add(world, plain, u);
      }
      if (tick == 150) {
        plain.rules.combatRange = 40 + below(200);
        world.SetRule(&Rules::combatRange, plain.rules.combatRange);
      }
      if (tick == 200) {  // put elsewhere at once, not by a step
        const UnitId id = 1 + below(count);
        Unit& p = plain.units[static_cast<std::size_t>(id - 1)];
        if (p.alive && !p.inside) {
          p.x = 1000;
          p.y = 1000 + below(50);
          world.Teleport(id, p.x, p.y);
        }
      }
      world.Step();
      plain.Step();
      ASSERT_TRUE(Same(world, plain)) << "seed " << seed << " tick " << tick;
      for (const Unit& p : plain.units) wentIn |= p.inside != 0;
    }
    for (UnitId b : buildings) fell |= !plain.units[static_cast<std::size_t>(b - 1)].alive;
  }
  // What the games are for did happen.
  EXPECT_TRUE(wentIn);
  EXPECT_TRUE(fell);
}

}  // namespace
}  // namespace gamehost
