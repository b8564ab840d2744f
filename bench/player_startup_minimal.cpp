// The yardstick for Player's cold start: a Qt Widgets program that shows one empty window of
// Player's size and does nothing else.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setFixedSize(418, 385);
  window.show();
  return app.exec();
}
