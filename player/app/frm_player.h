// frmPlayer, Player's only window, in Qt Widgets. It lays out the controls of the design and
// forwards their events to WindowController, which holds all the behaviour; the window itself
// only implements WindowView over its widgets.
#pragma once

#include <QImage>
#include <QWidget>
#include <filesystem>
#include <memory>

#include "window_controller.h"
#include "window_view.h"

class QLabel;
class QLineEdit;
class QListWidget;

class frmPlayer : public QWidget, public player::WindowView {
  Q_OBJECT

 public:
  // `folder` holds gtc.dat and players.txt.
  explicit frmPlayer(std::filesystem::path folder, QWidget* parent = nullptr);
  ~frmPlayer() override;

  // Window load: false when the program must end (its reason has been shown).
  [[nodiscard]] bool Load();

  player::WindowController& Controller() { return *controller_; }

  // The controls, named as in the design (object names too).
  QLabel* Label1;
  QListWidget* List1;
  QLineEdit* Text1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QLabel* Label5;

  // WindowView
  void ShowLines(const std::vector<std::string>& lines, int selected) override;
  int SelectedLine() const override;
  std::string Text() const override;
  void SetText(const std::string& text) override;
  void SetLabelLook(player::CommandLabel label, player::LabelLook look) override;
  void SetLabelToolTip(player::CommandLabel label, const std::string& tip) override;
  player::MessageAnswer ShowMessage(const player::WindowMessage& message) override;
  void CloseWindow() override;

 signals:
  // The window was closed; the program ends with it.
  void Closed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLabel* CommandLabelWidget(player::CommandLabel label) const;
  player::CommandLabel CommandOf(const QObject* object) const;
  void OnListSelection();
  // Paints `region` of `widget` in bands of fewer than 96 rows, each as a paint event of its
  // own: Qt hands a fill of 96 rows or more to a pool of threads and waits for them, and every
  // thread it starts must first get a core, which on a busy machine costs more than the whole
  // paint. False when the region is small enough to be painted as usual.
  bool PaintInBands(QWidget* widget, const QRegion& region);

  QImage background_;
  std::unique_ptr<player::WindowController> controller_;
  bool showingLines_ = false;
  bool iconSet_ = false;
  bool paintingBands_ = false;
};
