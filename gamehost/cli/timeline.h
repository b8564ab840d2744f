// The course of a game as a table (CSV, quoted as RFC 4180 says): a header row, then one row per
// sample and one per page, message, victory or defeat, in tick order. An event's row follows the
// sample of its tick and carries that sample's figures, with the game time at which the event came.
// The last row, of kind "result", says what `gamehost run` prints as the result: the outcome
// ("victory", "defeat" or "none") in the key column, at its tick and game time, with the figures
// of the end.
#pragma once

#include <string>

#include "cli/course.h"

namespace gamehost {

std::string TimelineCsv(const Course& course);

}  // namespace gamehost
