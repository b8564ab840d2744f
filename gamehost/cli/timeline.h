// The course of a game as a table (CSV, quoted as RFC 4180 says, and a text cell that starts
// with =, +, -, @, a tab or a carriage return quoted with a ' before it, so that no spreadsheet
// takes it for a formula): a header row, then in tick
// order one row per sample (the world after its tick) and one per page, message, victory or
// defeat (at the game time it came, before the sample of its tick, its figures left empty). The
// last row, of kind "result", says what `gamehost run` prints as the result: the outcome
// ("victory", "defeat" or "none") in the key column, at its tick and game time, with the figures
// of the end.
#pragma once

#include <string>

#include "cli/course.h"

namespace gamehost {

std::string TimelineCsv(const Course& course);

// Appends text to a CSV line as one field: after a comma unless the line is empty, and quoted
// (its quotes doubled) when it holds a comma, a quote or a line break.
void AppendCsvField(std::string& line, const std::string& text);

}  // namespace gamehost
