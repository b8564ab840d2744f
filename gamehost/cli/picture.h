// The course of a game as one self-contained SVG drawing: the title with the scenario and the
// result; each nation's strength over game time, one band per zone in the colour of the nation
// alone in it, the pages, messages and the outcome as labelled marks on the time axis; and small
// maps of the world (the start, any --map-at tick, the outcome or the end).
//
// Text is in a monospaced font, whose advance (0.6 em) lets labels be placed without overlap.
// Elements carry data- attributes (the nation, the zone, the time) so that tests and other tools
// can read the drawing back.
#pragma once

#include <string>

#include "cli/course.h"

namespace gamehost {

constexpr int PictureWidth = 1000;  // pixels; the height follows from what is drawn

std::string PictureSvg(const Course& course);

// The picture's look, for the host's other drawings (a sweep's) to share.
std::string SvgEscaped(const std::string& text);  // as XML character data, always well formed
std::string SvgNumber(double v);                  // to a tenth, the same digits on every build
const char* SeriesColour(std::size_t i);          // the nations' colours, in their order
const char* SeriesDash(std::size_t i);            // their dashes ("" for a solid line)
const char* PictureFont();

}  // namespace gamehost
