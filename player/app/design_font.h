// The design's Chinese fonts, by family name: the design's own face first, then the usual
// Simplified Chinese faces. Qt takes the first one installed and falls back per character
// beyond them. The fonts are never listed by writing system (that reads every font's character
// set and costs more than the rest of the start-up's font work together); only the plain names
// of the installed families are looked at, to put the first installed one first.
#pragma once

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

#include "window_design.h"

namespace player_app {

// Font sizes are points at the design's 96 pixels per inch, so that the captions keep fitting
// the fixed pixel layout whatever the screen's own resolution.
constexpr int PixelsOfPoints(int points) {
  return points * player::design::DesignDpi / 72;
}

// `faces` and then the usual Simplified Chinese faces, in the order they are wanted.
inline QStringList DesignFamilies(QStringList faces) {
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
  for (const char* f : fallbacks) faces << QString::fromLatin1(f);
  return faces;
}

// `families` with its first installed family moved to the front. When a font's first family is
// not installed, Qt asks fontconfig for that name's own fallbacks, once per script, before it
// tries the font's next families; that costs more than loading the face. Qt takes the same face
// either way.
inline QStringList InstalledFirst(QStringList families) {
  QStringList installed = QFontDatabase::families();
  for (QString& name : installed) {
    // A family that several foundries make is listed once for each, as "Family [Foundry]".
    const qsizetype foundry = name.endsWith(u']') ? name.lastIndexOf(QLatin1String(" [")) : -1;
    if (foundry > 0) name.truncate(foundry);
  }
  for (qsizetype i = 0; i < families.size(); ++i) {
    if (installed.contains(families[i], Qt::CaseInsensitive)) {
      families.move(i, 0);
      break;
    }
  }
  return families;
}

inline QFont DesignFont(QStringList faces, int points) {
  QFont font;
  font.setFamilies(InstalledFirst(DesignFamilies(std::move(faces))));
  font.setPixelSize(PixelsOfPoints(points));
  return font;
}

inline QFont DesignFont(const player::design::Font& font) {
  QStringList faces{QString::fromUtf8(font.face)};
  if (font.alias) faces << QString::fromUtf8(font.alias);
  return DesignFont(std::move(faces), font.points);
}

// Label1's font.
inline QFont HeadingFont() {
  return DesignFont(player::design::HeadingFont);
}

// The font of the list, the text box and the command labels.
inline QFont SongFont() {
  return DesignFont(player::design::SongFont);
}

}  // namespace player_app
