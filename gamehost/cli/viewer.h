// The course of a game as one self-contained HTML page that replays it: the map at each sample,
// the strength lines and zone bands under it, the pages, messages and outcome as links to their
// ticks, and the time each call of the module took. The page loads nothing: its script and style
// come from cli/viewer/viewer.html, built in, and the run goes in as JSON.
//
// The page exposes window.viewer to tools and tests (see the README): tick, ticks, setTick(t),
// units(), zones(), events and result.
#pragma once

#include <string>
#include <string_view>

#include "cli/course.h"

namespace gamehost {

class RunFiles;

// text as a JSON string, quotes included, safe inside an HTML <script> element: bytes that are
// not UTF-8 become U+FFFD, and <, >, &, U+2028 and U+2029 are \u escapes, so that no name or key
// can end the script or start markup.
std::string JsonString(std::string_view text);

// The page of a course recorded with a viewer path (its samples carry the units' places).
std::string ViewerHtml(const Course& course);

// Claims path as the page: the checks of every output, and its folder must take a new file, so
// that a page that could never be written stops the run before it is played.
bool ClaimViewerFile(const std::string& path, RunFiles& files, std::string& error);

}  // namespace gamehost
