// Player: keeps the roster of player names in players.txt beside the program.
#include <QApplication>
#include <filesystem>

#include "frm_player.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Never the current directory: the glyph table and the roster are the program's own files.
  frmPlayer window(std::filesystem::u8path(QCoreApplication::applicationDirPath().toStdString()));
  if (!window.Load()) return 1;
  window.show();
  return app.exec();
}
