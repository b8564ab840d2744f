// The design's Chinese fonts, by family name: the design's own face first, then the usual
// Simplified Chinese faces. Qt takes the first one installed and falls back per character
// beyond them, so no listing of the installed fonts is needed (it costs more than the rest of
// the start-up's font work together).
#pragma once

#include <QFont>
#include <QStringList>

namespace player_app {

// Font sizes are points at the design's 96 pixels per inch, so that the captions keep fitting
// the fixed pixel layout whatever the screen's own resolution.
constexpr int PixelsOfPoints(int points) {
  return points * 96 / 72;
}

inline QFont DesignFont(QStringList families, int points) {
  static const char* const fallbacks[] = {
      "SimSun",
      "NSimSun",
      "Noto Serif CJK SC",
      "Noto Sans CJK SC",
      "AR PL UMing CN",
      "AR PL SungtiL GB",
      "WenQuanYi Zen Hei",
      "WenQuanYi Micro Hei",
      "Source Han Serif SC",
      "Source Han Sans SC",
  };
  for (const char* f : fallbacks) families << QString::fromLatin1(f);
  QFont font;
  font.setFamilies(families);
  font.setPixelSize(PixelsOfPoints(points));
  return font;
}

// Label1's font: "隶书" 24 pt.
inline QFont HeadingFont() {
  return DesignFont({QStringLiteral("隶书"), QStringLiteral("LiSu")}, 24);
}

// The font of the list, the text box and the command labels: "宋体" 12 pt.
inline QFont SongFont() {
  return DesignFont({QStringLiteral("宋体")}, 12);
}

}  // namespace player_app
