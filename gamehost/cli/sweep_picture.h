// A sweep drawn as one self-contained SVG, in the look of the picture of a game: the victory rate
// and its 95% interval as a band against the first key that is not the seed, a line for each
// value of a second; with two keys of many values, a heat map of the rate instead. Further keys
// are summed over. Elements carry data- attributes (the values, the rate) for tools to read.
#pragma once

#include <string>
#include <vector>

#include "cli/sweep_answer.h"

namespace gamehost {

// Above this many values of the second key, lines would tangle: a heat map is drawn instead.
constexpr std::size_t MaxSweepLines = 6;

std::string SweepPictureSvg(const SweepIdentity& id, const std::vector<SweepGame>& games);

}  // namespace gamehost
