#include "frm_player.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResource>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <limits>

#include "design_font.h"

namespace {

using player::CommandLabel;

namespace design = player::design;

QRect Twips(const design::Place& place) {
  auto px = [](int twips) { return (twips + design::TwipsPerPixel / 2) / design::TwipsPerPixel; };
  return QRect(px(place.left), px(place.top), px(place.width), px(place.height));
}

QColor Colour(design::Rgb rgb) {
  return QColor(rgb.red, rgb.green, rgb.blue);
}

void SetColours(QWidget* w, QPalette::ColorRole backRole, QColor back, QPalette::ColorRole inkRole,
                QColor ink) {
  QPalette p = w->palette();
  p.setColor(backRole, back);
  p.setColor(inkRole, ink);
  w->setPalette(p);
}

QLabel* MakeCommandLabel(QWidget* parent, const design::Control& d, const QFont& font) {
  auto* label = new QLabel(QString::fromUtf8(d.caption), parent);
  label->setObjectName(QString::fromLatin1(d.name));
  label->setGeometry(Twips(d.place));
  label->setFont(font);
  label->setAlignment(Qt::AlignCenter);
  label->setFrameStyle(QFrame::Box | QFrame::Plain);
  label->setLineWidth(1);
  SetColours(label, QPalette::Window, Colour(d.back), QPalette::WindowText, Colour(d.ink));
  label->setAutoFillBackground(true);
  label->setMouseTracking(true);
  label->setFocusPolicy(Qt::NoFocus);
  if (d.toolTip) label->setToolTip(QString::fromUtf8(d.toolTip));
  return label;
}

QString Q(const std::string& utf8) {
  return QString::fromStdString(utf8);
}

player::WindowController::MouseButton ButtonOf(const QMouseEvent* mouse) {
  return mouse->button() == Qt::LeftButton ? player::WindowController::MouseButton::Left
                                           : player::WindowController::MouseButton::Other;
}

// Made at build time from background.bmp (art/background_pixels.cpp): width, height, then the
// pixels in QImage::Format_RGB32, top row first. Wrapped where they lie: no decoding and no
// conversion at start-up.
constexpr char BackgroundPixels[] = ":/player/background.rgb32";

QImage LoadBackground() {
  const QResource resource(QString::fromLatin1(BackgroundPixels));
  const uchar* d = resource.data();
  const qint64 size = resource.size();
  if (!d || resource.compressionAlgorithm() != QResource::NoCompression || size < 8) return {};
  quint32 width = 0;
  quint32 height = 0;
  std::memcpy(&width, d, 4);
  std::memcpy(&height, d + 4, 4);
  if (width == 0 || height == 0 || 8 + qint64(width) * height * 4 != size) return {};
  const QImage wrapped(d + 8, int(width), int(height), int(width * 4), QImage::Format_RGB32);
  // QImage needs its 32-bit pixels aligned; a copy where the resource is not.
  return reinterpret_cast<quintptr>(d + 8) % 4 == 0 ? wrapped : wrapped.copy();
}

}  // namespace

frmPlayer::frmPlayer(std::filesystem::path folder, QWidget* parent)
    : QWidget(parent), background_(LoadBackground()) {
  setObjectName(QStringLiteral("frmPlayer"));
  setWindowTitle(QString::fromUtf8(design::WindowTitle));
  // A tool window stays out of the task bar; without a frame it cannot be moved or resized.
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  setFixedSize(Twips(design::WindowPlace).size());
  setMouseTracking(true);
  // The picture covers the whole window, so Qt need not fill it with the palette's colour first.
  setAttribute(Qt::WA_OpaquePaintEvent, QRect(QPoint(), background_.size()).contains(rect()));

  const QFont song = player_app::SongFont();
  // The window's own font too, so that nothing on it (a style's measure of a scroll bar, say)
  // asks for the system's default face, which start-up would load for no visible text.
  setFont(song);

  Label1 = new QLabel(QString::fromUtf8(design::Label1.caption), this);
  Label1->setObjectName(QString::fromLatin1(design::Label1.name));
  Label1->setFont(player_app::HeadingFont());
  QPalette heading = Label1->palette();
  heading.setColor(QPalette::WindowText, Colour(design::Label1.ink));
  Label1->setPalette(heading);  // no background of its own: the picture shows through
  Label1->move(Twips(design::Label1.place).topLeft());
  Label1->adjustSize();  // sized to its caption

  List1 = new QListWidget(this);
  List1->setObjectName(QString::fromLatin1(design::List1.name));
  List1->setGeometry(Twips(design::List1.place));
  List1->setFont(song);
  List1->setSelectionMode(QAbstractItemView::SingleSelection);
  List1->setSortingEnabled(false);
  // Every line is one line of the same font: one line's size stands for all, so showing 51 names
  // does not lay out each of them first.
  List1->setUniformItemSizes(true);
  SetColours(List1, QPalette::Base, Colour(design::List1.back), QPalette::Text,
             Colour(design::List1.ink));
  List1->setToolTip(QString::fromUtf8(design::List1.toolTip));
  // Fusion fills the scroll bar's groove with a gradient in one call, which Qt would hand to a
  // pool of threads (PaintInBands).
  List1->verticalScrollBar()->installEventFilter(this);

  Text1 = new QLineEdit(this);
  Text1->setObjectName(QString::fromLatin1(design::Text1.name));
  Text1->setGeometry(Twips(design::Text1.place));
  Text1->setFont(song);
  Text1->setMaxLength(std::numeric_limits<int>::max());
  SetColours(Text1, QPalette::Base, Colour(design::Text1.back), QPalette::Text,
             Colour(design::Text1.ink));
  Text1->setToolTip(QString::fromUtf8(design::Text1.toolTip));

  Label2 = MakeCommandLabel(this, design::Label2, song);
  Label3 = MakeCommandLabel(this, design::Label3, song);
  Label4 = MakeCommandLabel(this, design::Label4, song);
  Label5 = MakeCommandLabel(this, design::Label5, song);
  for (QLabel* label : {Label2, Label3, Label4, Label5}) label->installEventFilter(this);

  setTabOrder(List1, Text1);
  List1->setFocus();

  connect(List1, &QListWidget::itemSelectionChanged, this, &frmPlayer::OnListSelection);
  // A click on the line that is already selected changes no selection but still counts.
  connect(List1, &QListWidget::clicked, this, &frmPlayer::OnListSelection);

  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }

  controller_ = std::make_unique<player::WindowController>(*this, std::move(folder));
}

frmPlayer::~frmPlayer() = default;

bool frmPlayer::Load() {
  return controller_->Start();
}

void frmPlayer::ShowLines(const std::vector<std::string>& lines, int selected) {
  showingLines_ = true;
  const int count = static_cast<int>(lines.size());
  while (List1->count() > count) delete List1->takeItem(List1->count() - 1);
  const int kept = List1->count();
  for (int i = 0; i < kept; ++i) {
    const QString text = Q(lines[i]);
    if (List1->item(i)->text() != text) List1->item(i)->setText(text);
  }
  // New lines in one insertion (the whole roster at start-up), not one model change each.
  QStringList added;
  for (int i = kept; i < count; ++i) added << Q(lines[i]);
  if (!added.isEmpty()) List1->addItems(added);
  if (selected >= 0 && selected < count) {
    List1->setCurrentRow(selected, QItemSelectionModel::ClearAndSelect);
  } else {
    List1->clearSelection();
    List1->setCurrentRow(-1);
  }
  showingLines_ = false;
}

int frmPlayer::SelectedLine() const {
  const QModelIndexList rows = List1->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

std::string frmPlayer::Text() const {
  return Text1->text().toStdString();
}

void frmPlayer::SetText(const std::string& text) {
  Text1->setText(Q(text));
}

// The hover look is the label's background turned transparent: the light strip of the picture
// shows through instead of the tan of the normal look. Colour and border stay.
void frmPlayer::SetLabelLook(CommandLabel label, player::LabelLook look) {
  if (QLabel* w = CommandLabelWidget(label)) {
    w->setAutoFillBackground(look == player::LabelLook::Normal);
    w->update();
  }
}

void frmPlayer::SetLabelToolTip(CommandLabel label, const std::string& tip) {
  if (QLabel* w = CommandLabelWidget(label)) w->setToolTip(Q(tip));
}

player::MessageAnswer frmPlayer::ShowMessage(const player::WindowMessage& message) {
  const bool question = message.buttons == player::MessageButtons::YesNo;
  QMessageBox box(QMessageBox::NoIcon, Q(message.title), Q(message.text),
                  question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, this);
  box.setTextFormat(Qt::PlainText);  // names are shown as typed, markup and all
  box.setWindowModality(Qt::ApplicationModal);
  box.setDefaultButton(question ? QMessageBox::Yes : QMessageBox::Ok);
  const int answer = box.exec();
  if (!question) return player::MessageAnswer::Ok;
  return answer == QMessageBox::Yes ? player::MessageAnswer::Yes : player::MessageAnswer::No;
}

void frmPlayer::CloseWindow() {
  close();
}

void frmPlayer::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  emit Closed();
}

void frmPlayer::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // From the top-left, clipped by the window, and only where it is exposed. In bands of a few
  // rows: Qt hands a larger blit to a pool of threads, whose start costs more than the copy.
  constexpr int BandRows = 16;
  const QRect exposed = event->rect() & background_.rect();
  for (int y = exposed.top(); y <= exposed.bottom(); y += BandRows) {
    const QRect band(exposed.left(), y, exposed.width(),
                     std::min(BandRows, exposed.bottom() + 1 - y));
    painter.drawImage(band.topLeft(), background_, band);
  }
  // The icon shows nowhere on the window itself, so it is decoded once the window is up.
  if (!iconSet_) {
    iconSet_ = true;
    QTimer::singleShot(0, this, [this] {
      QIcon icon;
      for (int size : {16, 32, 48}) icon.addFile(QStringLiteral(":/player/icon-%1.png").arg(size));
      setWindowIcon(icon);
    });
  }
}

void frmPlayer::mouseMoveEvent(QMouseEvent*) {
  controller_->WindowMouseMove();
}

bool frmPlayer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == List1->verticalScrollBar() && event->type() == QEvent::Paint) {
    return PaintInBands(List1->verticalScrollBar(), static_cast<QPaintEvent*>(event)->region());
  }
  const CommandLabel label = CommandOf(watched);
  if (label == CommandLabel::None) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseMove:
      controller_->LabelMouseMove(label,
                                  static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton);
      return true;  // a move over a label is not a move over the bare window
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      controller_->LabelButtonDown(label, ButtonOf(static_cast<QMouseEvent*>(event)),
                                   event->type() == QEvent::MouseButtonDblClick);
      return true;
    case QEvent::MouseButtonRelease: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      controller_->LabelButtonUp(
          label, ButtonOf(mouse),
          static_cast<QWidget*>(watched)->rect().contains(mouse->position().toPoint()));
      return true;
    }
    default:
      return QWidget::eventFilter(watched, event);
  }
}

bool frmPlayer::PaintInBands(QWidget* widget, const QRegion& region) {
  constexpr int BandRows = 95;
  if (paintingBands_ || region.boundingRect().height() <= BandRows) return false;
  paintingBands_ = true;
  QPainter painter(widget);
  // Qt marks the widget as in its paint event, which would make each band's paint a recursion.
  widget->setAttribute(Qt::WA_WState_InPaintEvent, false);
  const QRect all = region.boundingRect();
  for (int y = all.top(); y <= all.bottom(); y += BandRows) {
    const QRect band(all.left(), y, all.width(), std::min(BandRows, all.bottom() + 1 - y));
    // Each band through the widget's own painting, clipped as Qt clips a paint event; the
    // offset is where the band lies on the painter's device.
    widget->render(&painter, painter.deviceTransform().map(band.topLeft()), region & band, {});
  }
  widget->setAttribute(Qt::WA_WState_InPaintEvent, true);
  paintingBands_ = false;
  return true;
}

QLabel* frmPlayer::CommandLabelWidget(CommandLabel label) const {
  switch (label) {
    case CommandLabel::Add:
      return Label2;
    case CommandLabel::Modify:
      return Label3;
    case CommandLabel::Delete:
      return Label4;
    case CommandLabel::Exit:
      return Label5;
    case CommandLabel::None:
      break;
  }
  return nullptr;
}

CommandLabel frmPlayer::CommandOf(const QObject* object) const {
  if (object == Label2) return CommandLabel::Add;
  if (object == Label3) return CommandLabel::Modify;
  if (object == Label4) return CommandLabel::Delete;
  if (object == Label5) return CommandLabel::Exit;
  return CommandLabel::None;
}

void frmPlayer::OnListSelection() {
  if (!showingLines_) controller_->ListClicked();
}
