// The world's indexed combat, walking and zone counts against the rules played plainly: every
// unit against every other, every unit every step, every zone counted afresh. Crowds that stand
// on one spot, formations, three nations and orders given while the armies fight.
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
      } else {
        u.x += static_cast<std::int32_t>(dx * u.speed / dist);
        u.y += static_cast<std::int32_t>(dy * u.speed / dist);
      }
    }
    ++tick;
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
      if (best >= 0) damage[static_cast<std::size_t>(best)] += u.attack;
    }
    for (std::size_t i = 0; i < units.size(); ++i) {
      units[i].strength = static_cast<std::int32_t>(units[i].strength - damage[i]);
      if (damage[i] > 0 && units[i].strength <= 0) units[i].alive = false;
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
  world.Order(*world.FindUnit(id), x, y);
  Unit& u = plain.units[static_cast<std::size_t>(id - 1)];
  u.hasOrder = true;
  u.orderX = x;
  u.orderY = y;
}

TEST(WorldCombat, PlaysAsTheRulesPlainlyPlayed) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    std::mt19937 random(seed);
    auto below = [&random](std::int32_t n) {
      return static_cast<std::int32_t>(random() % static_cast<std::uint32_t>(n));
    };
    World world;
    world.rules.combatPeriod = 1 + below(4);
    world.rules.combatRange = 40 + below(200);
    world.zones = {{"A", 1000, 1000, 150}, {"B", 1300, 900, 60}, {"C", 700, 1400, 400}};
    Plain plain;
    plain.rules = world.rules;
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
        world.AddUnit(u, -1);
        u.id = static_cast<UnitId>(plain.units.size()) + 1;
        plain.units.push_back(u);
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
      for (const Unit& p : plain.units) {
        const Unit& u = *world.FindUnit(p.id);
        ASSERT_EQ(u.alive, p.alive) << "seed " << seed << " tick " << tick << " unit " << p.id;
        ASSERT_EQ(u.strength, p.strength)
            << "seed " << seed << " tick " << tick << " unit " << p.id;
        ASSERT_EQ(u.x, p.x) << "seed " << seed << " tick " << tick << " unit " << p.id;
        ASSERT_EQ(u.y, p.y) << "seed " << seed << " tick " << tick << " unit " << p.id;
        ASSERT_EQ(u.engaged, p.engaged) << "seed " << seed << " tick " << tick << " unit " << p.id;
      }
      for (std::size_t z = 0; z < world.zones.size(); ++z)
        for (std::int32_t nation = 0; nation < 3; ++nation)
          ASSERT_EQ(world.CountInZone(static_cast<int>(z), nation),
                    plain.InCircle(world.zones[z], nation))
              << "seed " << seed << " tick " << tick << " zone " << z;
    }
    std::int32_t living = 0;
    for (const Unit& p : plain.units) living += p.alive;
    EXPECT_LT(living, static_cast<std::int32_t>(plain.units.size())) << "seed " << seed;
  }
}

}  // namespace
}  // namespace gamehost
