// The yardstick for Player's cold start: a Qt Widgets program that shows one empty window of
// Player's size and does nothing else. With --label the window also shows one Chinese caption
// in Player's own heading font (the same families, the same size): what any window with Chinese
// text pays, the font set-up and a CJK font, and so the honest floor for Player.
#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <cstring>

#include "design_font.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setFixedSize(418, 385);
  if (argc > 1 && std::strcmp(argv[1], "--label") == 0) {
    auto* label = new QLabel(QStringLiteral("玩 家 姓 名"), &window);
    label->setFont(player_app::HeadingFont());
    label->move(121, 16);
  }
  window.show();
  return app.exec();
}
