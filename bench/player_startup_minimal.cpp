// The yardstick for Player's cold start: a Qt Widgets program that shows one empty window of
// Player's size and does nothing else. With --label the window also shows one Chinese caption,
// which costs what any window with Chinese text pays: the font database and a CJK font.
#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <cstring>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setFixedSize(418, 385);
  if (argc > 1 && std::strcmp(argv[1], "--label") == 0) {
    (new QLabel(QStringLiteral("玩 家 姓 名"), &window))->move(121, 16);
  }
  window.show();
  return app.exec();
}
