// Player: keeps the roster of player names in players.txt beside the program.
#include <signal.h>

#include <QApplication>
#include <filesystem>

#include "design_font.h"
#include "frm_player.h"
#include "program_folder.h"

int main(int argc, char** argv) {
  // A write past the file size limit then fails with EFBIG, which the roster reports as a full
  // disk and cleans up after, instead of the signal ending the program with a file half written.
  ::signal(SIGXFSZ, SIG_IGN);
  QApplication app(argc, argv);
  // Every text of the program is Chinese: its message boxes and tool tips take the design's
  // font too, and no widget loads the system's default face first (QLineEdit lays out its
  // empty text before it takes the window's font).
  QApplication::setFont(player_app::SongFont());
  // Never the current directory: the glyph table and the roster are the program's own files.
  // The folder comes from the executable's path bytes, which need not be UTF-8.
  std::filesystem::path folder = player::ProgramFolder();
  if (folder.empty()) {
    folder = std::filesystem::u8path(QCoreApplication::applicationDirPath().toStdString());
  }
  frmPlayer window(folder);
  if (!window.Load()) return 1;
  // Qt does not count a tool window as the last one, so its closing ends the program here.
  QObject::connect(&window, &frmPlayer::Closed, &app, &QCoreApplication::quit);
  window.show();
  return app.exec();
}
