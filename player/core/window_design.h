// The roster window as designed: its size, its controls' places in twips, their captions,
// colours, fonts and first tool tips. Both front ends lay the window out from these, so that
// the two cannot drift apart; what the controls do is WindowController's. All text is UTF-8.
#pragma once

#include <cstdint>

#include "window_view.h"

namespace player::design {

// Twips: 1440 to an inch, so 15 to a pixel at the 96 pixels an inch the picture is drawn for.
constexpr int TwipsPerInch = 1440;
constexpr int DesignDpi = 96;
constexpr int TwipsPerPixel = TwipsPerInch / DesignDpi;

struct Rgb {
  std::uint8_t red, green, blue;
};

struct Place {
  int left, top, width, height;  // twips
};

struct Font {
  const char* face;   // the design's own face; the front ends add the usual Chinese ones behind it
  const char* alias;  // the same face's Latin name, nullptr: none
  int points;
};

inline constexpr Font SongFont{"宋体", nullptr, 12};
inline constexpr Font HeadingFont{"隶书", "LiSu", 24};

inline constexpr const char* WindowTitle = "Player";
inline constexpr Place WindowPlace{0, 0, 6270, 5775};
// The background picture, drawn from the top-left corner and clipped by the window.
constexpr int PictureWidth = 608;
constexpr int PictureHeight = 418;

struct Control {
  const char* name;     // the design's control name, also the widget's object name
  Place place;          // the heading's width and height are its caption's
  const char* caption;  // nullptr: none
  const char* toolTip;  // the first one; nullptr: none until a hover sets it
  Rgb back;             // unused where the picture shows through (the heading)
  Rgb ink;
  Font font;
};

inline constexpr Rgb LabelBack{176, 160, 112};
inline constexpr Rgb LabelInk{64, 32, 32};

inline constexpr Control Label1{
    "Label1", {1815, 240, 2640, 495}, "玩 家 姓 名", nullptr, LabelBack, {56, 21, 3}, HeadingFont};
inline constexpr Control List1{"List1",         {260, 840, 5750, 3150}, nullptr, "现有玩家列表",
                               {176, 160, 112}, {255, 255, 128},        SongFont};
inline constexpr Control Text1{
    "Text1",         {260, 4320, 5750, 375}, nullptr, "输入要新增修改的玩家姓名",
    {224, 192, 144}, {255, 255, 0},          SongFont};
// The command labels: a single-line border, centred captions, never the focus.
inline constexpr Control Label2{
    "Label2", {260, 5040, 1005, 300}, "新  增", "新增玩家", LabelBack, LabelInk, SongFont};
inline constexpr Control Label3{
    "Label3", {1841, 5040, 1005, 300}, "修  改", nullptr, LabelBack, LabelInk, SongFont};
inline constexpr Control Label4{
    "Label4", {3422, 5040, 1005, 300}, "删  除", nullptr, LabelBack, LabelInk, SongFont};
inline constexpr Control Label5{
    "Label5", {5005, 5040, 1005, 300}, "退  出", nullptr, LabelBack, LabelInk, SongFont};

inline constexpr CommandLabel CommandLabels[] = {CommandLabel::Add, CommandLabel::Modify,
                                                 CommandLabel::Delete, CommandLabel::Exit};

// The design of a command label; nullptr for None.
constexpr const Control* CommandLabelDesign(CommandLabel label) {
  switch (label) {
    case CommandLabel::Add:
      return &Label2;
    case CommandLabel::Modify:
      return &Label3;
    case CommandLabel::Delete:
      return &Label4;
    case CommandLabel::Exit:
      return &Label5;
    case CommandLabel::None:
      break;
  }
  return nullptr;
}

}  // namespace player::design
