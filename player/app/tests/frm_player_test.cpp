// frmPlayer driven through its real widgets on the offscreen platform: typing into Text1,
// clicking the labels and the list, moving the mouse. Message boxes are answered through the
// view (TestWindow below); realMessageBoxes checks the boxes the program really shows.
#include "frm_player.h"

#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QtTest>
#include <deque>
#include <memory>
#include <optional>

#include "command_cases.h"
#include "design_font.h"

using player::CommandLabel;
using player::MessageAnswer;
using player::MessageButtons;
using player::WindowMessage;

namespace {

// Records every message box and answers questions from a queue.
class TestWindow : public frmPlayer {
 public:
  using frmPlayer::frmPlayer;
  // Stands in for the modal box: the message is recorded and the call returns at once, so a click
  // in a test runs to its end without a nested event loop. An Ok message needs no entry in the
  // queue. A question with nothing queued is answered No and noted in unanswered, rather than
  // hanging or failing here.
  MessageAnswer ShowMessage(const WindowMessage& message) override {
    messages.push_back(message);
    if (message.buttons == MessageButtons::Ok) return MessageAnswer::Ok;
    if (answers.empty()) {
      unanswered = true;
      return MessageAnswer::No;
    }
    const MessageAnswer a = answers.front();
    answers.pop_front();
    return a;
  }
  std::vector<WindowMessage> messages;
  // Used front to back, one for each YesNo question. A test must queue its answer before the
  // click, because ShowMessage runs inside that click.
  std::deque<MessageAnswer> answers;
  // Stays set once a question found the queue empty; cleanup() checks it, so one question too many
  // fails the test even where the roster looks right.
  bool unanswered = false;
};

// Takes ints because a value such as 0xAC does not fit a signed char and would be refused as a
// narrowing conversion inside braces.
QByteArray Bytes(std::initializer_list<int> bytes) {
  QByteArray b;
  for (int v : bytes) b.append(static_cast<char>(v));
  return b;
}

QByteArray FromStd(const std::string& bytes) {
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The glyph table of every window test (player/core/tests/command_cases.h).
QByteArray TestGlyphTable() {
  return FromStd(player::testing::WindowTestGlyphFile());
}

const QByteArray Zhang3 = FromStd(player::testing::Zhang3);
const QByteArray Unshown = FromStd(player::testing::Unshown);
const QColor LabelBack(176, 160, 112);

// A roster of `count` ASCII names, which any glyph table takes.
QByteArray Names(int count) {
  // Each record gets its CR LF, the last one too, since an unended last record is not shown as a
  // name. Names(2) gives "Player0\r\nPlayer1\r\n".
  QByteArray roster;
  for (int i = 0; i < count; ++i) roster += "Player" + QByteArray::number(i) + "\r\n";
  return roster;
}

// Linux keeps one directory per thread under /proc/self/task, so counting the directories, without
// "." and "..", counts the threads.
int ThreadsOfThisProcess() {
  return static_cast<int>(
      QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// `text` drawn in `font` on white, as the window would draw it.
QImage Drawn(const QFont& font, const QString& text) {
  // The image takes its size from the font's own metrics, with two pixels to spare on each side.
  // Two fonts that measure the text differently therefore give images of different sizes, which
  // already compare as unequal.
  const QFontMetrics metrics(font);
  QImage image(metrics.horizontalAdvance(text) + 4, metrics.height() + 4, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setFont(font);
  // drawText at a point takes the baseline, not the top of the text, hence the ascent.
  painter.drawText(QPoint(2, 2 + metrics.ascent()), text);
  return image;
}

QStringList Lines(const QListWidget* list) {
  QStringList lines;
  for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
  return lines;
}

// Counts the presses of one key that reach a widget, so that a key that went elsewhere cannot
// pass for a key that did nothing.
class PressesSeen : public QObject {
 public:
  // The filter lasts as long as this object: Qt drops a destroyed filter from the widget by
  // itself, so a local variable is enough.
  PressesSeen(QWidget* widget, int key) : key_(key) { widget->installEventFilter(this); }
  int count = 0;

 protected:
  // The type is tested before the cast, as only a key event may be read as a QKeyEvent. Returning
  // false lets the press go on to the widget, so counting does not change what the key does.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == key_) {
      ++count;
    }
    return false;
  }

 private:
  int key_;
};

}  // namespace

class FrmPlayerTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  // Declared after dir_ so that it is destroyed first: the window goes while its folder still
  // exists. cleanup() keeps the same order.
  std::unique_ptr<TestWindow> window_;

  std::filesystem::path Folder() const { return dir_->path().toStdString(); }
  QString PathOf(const QString& name) const { return dir_->filePath(name); }
  void WriteFile(const QString& name, const QByteArray& content) {
    QFile f(PathOf(name));
    // WriteOnly empties a file that is already there. The content reaches the disk when f is
    // closed by its destructor, so the file is complete when the helper returns.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
  std::optional<QByteArray> ReadFile(const QString& name) const {
    QFile f(PathOf(name));
    // A missing file gives nullopt and an empty one an empty array, so comparing with QByteArray()
    // also proves that the file exists.
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll();
  }

  // Opens the window on the test glyph table and this players.txt (none when nullopt).
  void Open(const std::optional<QByteArray>& roster) {
    // Both files must be in place before Load(), which refuses to start without a glyph table of
    // the right size.
    WriteFile("gtc.dat", TestGlyphTable());
    if (roster) WriteFile("players.txt", *roster);
    window_ = std::make_unique<TestWindow>(Folder());
    QVERIFY(window_->Load());
    // A good start shows no message. TakeMessage() relies on this, as it expects exactly one
    // message since the last one was taken.
    QVERIFY(window_->messages.empty());
    window_->show();
    // Waits for the window to be up before mouse events are sent to it or its pixels are compared.
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }

  void Type(const QString& text) {
    QLineEdit* t = window_->Text1;
    // Select all and Delete clear the box as a user would. With an empty text nothing follows,
    // which is how the "empty ignored" rows get an empty box.
    QTest::keyClick(t, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(t, Qt::Key_Delete);
    for (QChar c : text) {
      if (c.unicode() < 128) {
        QTest::keyClick(t, c.toLatin1());
      } else {
        // Chinese comes from an input method, committed one character at a time.
        QInputMethodEvent commit;
        commit.setCommitString(QString(c));
        QApplication::sendEvent(t, &commit);
      }
    }
    // Catches a character that the box did not take, before a test blames the command it runs
    // next.
    QCOMPARE(t->text(), text);
  }
  void SelectLine(int line) {
    QListWidget* list = window_->List1;
    QListWidgetItem* item = list->item(line);
    // item() returns null for a line that does not exist, and the calls below need a real item.
    QVERIFY(item);
    // visualItemRect is measured in the viewport, so a line scrolled out of view would have its
    // centre outside it and the click would miss. The click goes to the viewport because that is
    // the widget which receives a list's mouse events.
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    QTRY_COMPARE(window_->SelectedLine(), line);
  }
  // A press and a release at the label's centre. The window's event filter needs both: the left
  // press sets pressed_, and the release inside the same label makes the click.
  void Click(QWidget* label) { QTest::mouseClick(label, Qt::LeftButton); }
  // Moves the mouse to `p` of the window; a move to where the cursor already is makes no event,
  // so it comes from one pixel off.
  void MoveTo(QPoint p) {
    QTest::mouseMove(window_.get(), p + QPoint(1, 1));
    QTest::mouseMove(window_.get(), p);
  }
  void MoveOver(QWidget* w) { MoveTo(w->mapTo(window_.get(), w->rect().center())); }
  // A point of the window that no control covers.
  void MoveOverBareWindow() { MoveTo(QPoint(200, 322)); }

  // The colour just inside a label's border, where no caption is drawn.
  QColor LabelFill(QLabel* label) {
    // Grabs the window rather than the label, so that the picture under a label with a transparent
    // background is part of the shot. Point (3, 3) lies inside the one-pixel border.
    const QImage shot = window_->grab(label->geometry()).toImage();
    return shot.pixelColor(3, 3);
  }

  WindowMessage TakeMessage() {
    // QCOMPARE leaves by a plain return, which does not compile in a function that returns a
    // value; the lambda gives it a void function to leave. The code after it therefore still runs
    // on a failure and must cope with an empty list.
    [&] { QCOMPARE(window_->messages.size(), size_t{1}); }();
    WindowMessage m = window_->messages.empty() ? WindowMessage{} : window_->messages.back();
    // Starts the count again, so that a test can take one message after each of several clicks.
    window_->messages.clear();
    return m;
  }

  QLabel* CommandLabelNamed(const QString& name) {
    return window_->findChild<QLabel*>(name, Qt::FindDirectChildrenOnly);
  }

  // The windows up besides frmPlayer, tool tips aside.
  QList<QWidget*> OtherWindowsUp() const {
    QList<QWidget*> up;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w != window_.get() && w->isVisible() && w->windowType() != Qt::ToolTip) up << w;
    }
    return up;
  }
  static QString Named(const QWidget* w) {
    return QString("%1 \"%2\"").arg(w->metaObject()->className(), w->windowTitle());
  }

  // Presses `key` as the window system delivers it (shortcuts first, then the focused control)
  // and returns every window that opened meanwhile. One that waits for an answer is turned away,
  // so that the press returns instead of hanging the test.
  QStringList PressNotingWindows(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QStringList opened;
    QTimer watch;
    // A modal box keeps keyClick from returning, but its own event loop still runs timers, so this
    // handler gets to turn it away. A dialog is rejected, which ends its loop; other windows are
    // closed.
    QObject::connect(&watch, &QTimer::timeout, [&] {
      for (QWidget* w : OtherWindowsUp()) {
        opened << Named(w);
        if (auto* dialog = qobject_cast<QDialog*>(w)) {
          dialog->reject();
        } else {
          w->close();
        }
      }
    });
    watch.start(10);
    // Goes to the native window handle, not to a widget: sending the key straight to a control
    // would pass by the shortcuts and prove nothing about them.
    QTest::keyClick(window_->windowHandle(), key, modifiers);
    // What the press posted (a queued slot, a deferred close) is delivered too.
    QCoreApplication::processEvents();
    // processEvents() leaves deferred deletions pending, so they are sent by name here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    watch.stop();
    // Finds a window that opened without blocking and is still up because the timer had no turn to
    // see it.
    for (QWidget* w : OtherWindowsUp()) opened << Named(w);
    return opened;
  }

 private slots:
  // A new folder for each row, so that no players.txt from an earlier one is read.
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
  }
  void cleanup() {
    // window_ is null where a test made its own window, as realMessageBoxes does.
    if (window_) QVERIFY(!window_->unanswered);
    window_.reset();
    dir_.reset();
  }

  // --- the window as designed -----------------------------------------------------------------

  void windowIsFixedBorderlessCentredAndOutOfTheTaskBar() {
    Open(QByteArray());
    QCOMPARE(window_->objectName(), QString("frmPlayer"));
    // 6270 / 15 = 418 and 5775 / 15 = 385. The equal minimum and maximum below are what
    // setFixedSize leaves behind.
    QCOMPARE(window_->size(), QSize(418, 385));
    QCOMPARE(window_->minimumSize(), QSize(418, 385));
    QCOMPARE(window_->maximumSize(), QSize(418, 385));
    QVERIFY(window_->windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(window_->windowType(), Qt::Tool);
    QCOMPARE(window_->windowTitle(), QString("Player"));
    QTRY_VERIFY(!window_->windowIcon().isNull());  // set once the window has been painted
    // The constructor moves the window by its own centre: for a width of 418 that is (0 + 417) / 2
    // = 208. Without a frame, frameGeometry() is the same as geometry(), so the centres meet
    // exactly.
    QCOMPARE(window_->frameGeometry().center(), window_->screen()->availableGeometry().center());
  }

  void backgroundIsDrawnFromTheTopLeft() {
    Open(QByteArray());
    // The bitmap is the reference, while the window draws from the raw pixels made from it at
    // build time. The comparison thus checks that conversion as well as the drawing.
    const QImage picture(":/player/background.bmp");
    // Larger than the window's 418 by 385 both ways: the picture is cut at the right and the
    // bottom, not scaled, and leaves no part of the window uncovered.
    QCOMPARE(picture.size(), QSize(608, 418));
    QFile file(":/player/background.bmp");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray header = file.read(30);
    QCOMPARE(header.left(2), QByteArray("BM"));
    QCOMPARE(int(header[28]), 24);  // bits per pixel

    // The points below lie clear of all controls. 417 is the last column and 384 the last row, so
    // the far edges of the last band are checked too.
    const QImage shot = window_->grab().toImage();
    for (QPoint p :
         {QPoint(0, 0), QPoint(5, 5), QPoint(417, 200), QPoint(210, 384), QPoint(60, 40)}) {
      QCOMPARE(shot.pixelColor(p), picture.pixelColor(p));
    }
  }

  void controlsAsDesigned_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    // Compared for labels only; the rows of List1 and Text1 leave it empty.
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<QColor>("ink");
    // Twips / 15, rounded: 260 -> 17, 1841 -> 123, 3422 -> 228, 5005 -> 334, 5750 -> 383.
    QTest::newRow("List1") << "List1" << QRect(17, 56, 383, 210) << ""
                           << "现有玩家列表" << 16 << QColor(255, 255, 128);
    QTest::newRow("Text1") << "Text1" << QRect(17, 288, 383, 25) << ""
                           << "输入要新增修改的玩家姓名" << 16 << QColor(255, 255, 0);
    QTest::newRow("Label2") << "Label2" << QRect(17, 336, 67, 20) << "新  增"
                            << "新增玩家" << 16 << QColor(64, 32, 32);
    QTest::newRow("Label3") << "Label3" << QRect(123, 336, 67, 20) << "修  改"
                            << "" << 16 << QColor(64, 32, 32);
    QTest::newRow("Label4") << "Label4" << QRect(228, 336, 67, 20) << "删  除"
                            << "" << 16 << QColor(64, 32, 32);
    // 5005 twips show that the layout rounds: (5005 + 7) / 15 gives 334, where plain division
    // would give 333.
    QTest::newRow("Label5") << "Label5" << QRect(334, 336, 67, 20) << "退  出"
                            << "" << 16 << QColor(64, 32, 32);
  }
  void controlsAsDesigned() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QFETCH(QString, toolTip);
    QFETCH(int, pixelSize);
    QFETCH(QColor, ink);
    Open(QByteArray());
    QWidget* w = window_->findChild<QWidget*>(name);
    QVERIFY(w);
    QCOMPARE(w->geometry(), geometry);
    QCOMPARE(w->toolTip(), toolTip);
    QCOMPARE(w->font().pixelSize(), pixelSize);
    // Labels keep their ink in the WindowText role, the list and the text box in Text, so each
    // kind is asked for its own.
    if (auto* label = qobject_cast<QLabel*>(w)) {
      QCOMPARE(label->text(), caption);
      QCOMPARE(label->palette().color(QPalette::WindowText), ink);
      QCOMPARE(label->frameShape(), QFrame::Box);
      QCOMPARE(label->lineWidth(), 1);
      QCOMPARE(label->alignment(), Qt::AlignCenter);
      QCOMPARE(label->focusPolicy(), Qt::NoFocus);
      QCOMPARE(LabelFill(label), LabelBack);
    } else {
      QCOMPARE(w->palette().color(QPalette::Text), ink);
    }
  }

  void headingIsSizedToItsCaption() {
    Open(QByteArray());
    QLabel* h = window_->Label1;
    QCOMPARE(h->text(), QString("玩 家 姓 名"));
    // 1815 / 15 = 121 and 240 / 15 = 16. Only the position comes from the design; adjustSize()
    // sets the size, so it depends on the font found and is compared with the size hint instead of
    // numbers.
    QCOMPARE(h->pos(), QPoint(121, 16));
    QCOMPARE(h->size(), h->sizeHint());
    QCOMPARE(h->font().pixelSize(), 32);
    QCOMPARE(h->palette().color(QPalette::WindowText), QColor(56, 21, 3));
    QVERIFY(!h->autoFillBackground());
    QVERIFY(h->toolTip().isEmpty());
  }

  // Whatever family is found, the captions' characters must be in the font, not boxes.
  void fontsDrawTheChineseCaptions_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("Label1") << "Label1"
                            << "玩家姓名";
    QTest::newRow("List1") << "List1"
                           << "张三李四";
    QTest::newRow("Text1") << "Text1"
                           << "张三李四";
    QTest::newRow("Label2") << "Label2"
                            << "新增";
    QTest::newRow("Label5") << "Label5"
                            << "退出";
  }
  void fontsDrawTheChineseCaptions() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    Open(QByteArray());
    // Asks the metrics of the control's own font, after the window has set it, so the check covers
    // what is really drawn with.
    const QFontMetrics metrics(window_->findChild<QWidget*>(name)->font());
    for (QChar c : text) QVERIFY2(metrics.inFont(c), qPrintable(QString(c)));
  }

  // The installed family that goes first is the face Qt takes for the families as written.
  void designFontsTakeTheFaceOfTheFamiliesAsWritten_data() {
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QStringList>("faces");
    QTest::addColumn<QString>("text");
    QTest::newRow("heading") << player_app::HeadingFont() << QStringList{"隶书", "LiSu"}
                             << "玩 家 姓 名";
    QTest::newRow("song") << player_app::SongFont() << QStringList{"宋体"} << "新  增 张三 Ann7";
  }
  void designFontsTakeTheFaceOfTheFamiliesAsWritten() {
    QFETCH(QFont, font);
    QFETCH(QStringList, faces);
    QFETCH(QString, text);
    QFont written = font;
    // The same font in all but its families, which are now the plain list that DesignFamilies
    // builds from the faces.
    written.setFamilies(player_app::DesignFamilies(faces));
    // The font must begin with an installed family, and the line below makes sure that no family
    // of the plain list was lost on the way.
    QVERIFY(QFontDatabase::hasFamily(font.families().first()));
    for (const QString& face : written.families()) QVERIFY(font.families().contains(face));
    QCOMPARE(QFontInfo(font).family(), QFontInfo(written).family());
    // The same family name could still hide a difference in size or fallback, so the pixels are
    // compared too.
    QCOMPARE(Drawn(font, text), Drawn(written, text));
  }

  // Qt hands a fill of many rows to a pool of threads, which costs more to start than the fill.
  void paintingTheWindowStartsNoThread() {
    // Thirty lines of a 16-pixel font need far more than the list's 210 rows, so the scroll bar
    // appears and its painting is part of the check.
    Open(Names(30));
    QVERIFY(window_->List1->verticalScrollBar()->isVisible());
    QThreadPool::globalInstance()->waitForDone();  // its threads end, so that a new one shows
    const int threads = ThreadsOfThisProcess();
    // Draws the whole window at once, the case in which large fills could reach the thread pool:
    // the background goes out in bands of 16 rows and the scroll bar in bands of 95.
    QVERIFY(!window_->grab().isNull());
    QCOMPARE(ThreadsOfThisProcess(), threads);
  }

  // The list's scroll bar is painted in bands; every pixel is as in one paint, whatever part of
  // the window is painted and wherever it lands.
  void scrollBarInBandsLooksAsInOnePaint_data() {
    QTest::addColumn<QRect>("part");  // of the window; empty: the scroll bar alone
    QTest::newRow("window") << QRect(0, 0, 418, 385);
    QTest::newRow("list") << QRect(17, 56, 383, 210);
    QTest::newRow("a strip across the bar") << QRect(300, 70, 118, 150);
    QTest::newRow("the bar alone") << QRect();
  }
  void scrollBarInBandsLooksAsInOnePaint() {
    QFETCH(QRect, part);
    Open(Names(30));
    QScrollBar* bar = window_->List1->verticalScrollBar();
    // More than 190 rows means at least three bands, 95, 95 and the rest, so there is a first, a
    // middle and a last one. A bar of 95 rows or fewer would be painted as usual and the test
    // would compare nothing.
    QVERIFY(bar->height() > 2 * 95);
    // Puts the handle away from both ends, with groove above and below it.
    bar->setValue(bar->maximum() / 2);
    auto shot = [&] { return (part.isEmpty() ? bar->grab() : window_->grab(part)).toImage(); };
    const QImage banded = shot();
    // Without the window's filter the bar paints itself in one go. Nothing else changes between
    // the two shots, so any difference comes from the bands.
    bar->removeEventFilter(window_.get());
    const QImage whole = shot();
    QCOMPARE(banded, whole);
  }

  void focusGoesToTheListThenTheTextBox() {
    Open(QByteArray("Bob\r\n"));
    // focusWidget() is null while no window of the program is active.
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(window_->List1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(window_->Text1));
    // The second Tab comes back to the list: the command labels take no focus, so the two controls
    // form the whole cycle.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(window_->List1));
  }

  // --- start-up -------------------------------------------------------------------------------

  void refusedGlyphFileEndsTheProgram_data() {
    QTest::addColumn<int>("size");  // -1: no gtc.dat
    QTest::addColumn<bool>("withRoster");
    QTest::newRow("missing") << -1 << false;
    QTest::newRow("5119 bytes") << 5119 << false;
    QTest::newRow("5121 bytes") << 5121 << false;
    QTest::newRow("missing, roster there") << -1 << true;
    QTest::newRow("5119 bytes, roster there") << 5119 << true;
    QTest::newRow("5121 bytes, roster there") << 5121 << true;
  }
  void refusedGlyphFileEndsTheProgram() {
    QFETCH(int, size);
    QFETCH(bool, withRoster);
    if (size >= 0) WriteFile("gtc.dat", QByteArray(size, 'x'));
    if (withRoster) WriteFile("players.txt", "Bob\r\n" + Unshown);
    window_ = std::make_unique<TestWindow>(Folder());
    QVERIFY(!window_->Load());
    const WindowMessage m = TakeMessage();
    QCOMPARE(QString::fromStdString(m.text), QString("字库文件损坏！"));
    QCOMPARE(QString::fromStdString(m.title), QString("错误"));
    QCOMPARE(m.buttons, MessageButtons::Ok);
    QVERIFY(!window_->isVisible());
    if (withRoster) {
      QCOMPARE(ReadFile("players.txt"), "Bob\r\n" + Unshown);
    } else {
      QVERIFY(!QFile::exists(PathOf("players.txt")));
    }
  }

  void startShowsTheRosterWithTheTopLineSelected() {
    Open("Bob\r\n" + Zhang3 + "\r\nAnn\r\n");
    QCOMPARE(Lines(window_->List1), QStringList({"Bob", "张三", "Ann"}));
    QCOMPARE(window_->SelectedLine(), 0);
    QCOMPARE(window_->Text1->text(), QString("Bob"));
  }

  void emptyRosterShowsNothing_data() {
    QTest::addColumn<bool>("fileThere");
    QTest::newRow("missing players.txt") << false;
    QTest::newRow("empty players.txt") << true;
  }
  void emptyRosterShowsNothing() {
    QFETCH(bool, fileThere);
    Open(fileThere ? std::optional<QByteArray>(QByteArray()) : std::nullopt);
    QCOMPARE(window_->List1->count(), 0);
    QCOMPARE(window_->SelectedLine(), -1);
    QVERIFY(window_->Text1->text().isEmpty());
    // Holds for the row without a file only because the start has created it: a missing file would
    // read as nullopt and differ.
    QCOMPARE(ReadFile("players.txt"), QByteArray());

    // With a name typed, the refusals below can only come from there being no selected line.
    Type("Bob");
    Click(window_->Label3);
    WindowMessage m = TakeMessage();
    QCOMPARE(QString::fromStdString(m.text), QString("请选取要修改的玩家名字！"));
    QCOMPARE(QString::fromStdString(m.title), QString("错误"));
    Click(window_->Label4);
    m = TakeMessage();
    QCOMPARE(QString::fromStdString(m.text), QString("请选取要删除的玩家名字！"));
    QCOMPARE(QString::fromStdString(m.title), QString("错误"));
    QCOMPARE(window_->List1->count(), 0);
  }

  // --- add ------------------------------------------------------------------------------------

  void addToAFullRosterIsRefused() {
    QByteArray file;
    // n0 to n50, exactly the 51 names the roster can hold. "Zed" is not among them, so it is the
    // limit that refuses it and not the rule on duplicates.
    for (int i = 0; i < 51; ++i) file += "n" + QByteArray::number(i) + "\r\n";
    Open(file);
    Type("Zed");
    Click(window_->Label2);
    const WindowMessage m = TakeMessage();
    QCOMPARE(QString::fromStdString(m.text),
             QString("玩家名单已满（最多51个名字），请先删除一个玩家再新增。"));
    QCOMPARE(QString::fromStdString(m.title), QString("错误"));
    QCOMPARE(window_->List1->count(), 51);
    QCOMPARE(ReadFile("players.txt"), file);
  }

  // The Tab key moves the focus, so a tab comes into a name only by pasting; the refusal names it,
  // since it would stand invisible in the list.
  void pastedTabIsRefusedByItsCode() {
    Open(QByteArray("Bob\r\n"));
    QApplication::clipboard()->setText("Ann\tBob");
    QLineEdit* t = window_->Text1;
    QTest::keyClick(t, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(t, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(t->text(), QString("Ann\tBob"));
    Click(window_->Label2);
    const WindowMessage m = TakeMessage();
    QCOMPARE(QString::fromStdString(m.text),
             QString("对不起，游戏字库不支持“控制字符 U+0009”字，请改用其它汉字。"));
    QCOMPARE(QString::fromStdString(m.title), QString("字库"));
    QCOMPARE(Lines(window_->List1), QStringList{"Bob"});
    QCOMPARE(ReadFile("players.txt"), QByteArray("Bob\r\n"));
  }

  // --- modify ---------------------------------------------------------------------------------

  // --- add, modify and delete, as every suite of the window plays them ------------------------

  void commands_data() {
    QTest::addColumn<int>("index");
    const auto& cases = player::testing::CommandCases();
    for (std::size_t i = 0; i < cases.size(); ++i) {
      QTest::newRow(cases[i].name) << static_cast<int>(i);
    }
  }
  void commands() {
    QFETCH(int, index);
    const player::testing::CommandCase& c = player::testing::CommandCases()[index];
    Open(FromStd(c.file));
    if (c.select >= 0) SelectLine(c.select);
    Type(QString::fromStdString(c.typed));
    window_->answers.push_back(c.answer);
    Click(c.command == CommandLabel::Add      ? window_->Label2
          : c.command == CommandLabel::Modify ? window_->Label3
                                              : window_->Label4);
    QCOMPARE(window_->messages.size(), c.messages.size());
    for (std::size_t i = 0; i < c.messages.size(); ++i) {
      QCOMPARE(QString::fromStdString(window_->messages[i].text),
               QString::fromStdString(c.messages[i].text));
      QCOMPARE(QString::fromStdString(window_->messages[i].title),
               QString::fromStdString(c.messages[i].title));
      QCOMPARE(window_->messages[i].buttons, c.messages[i].buttons);
    }
    QStringList lines;
    for (const std::string& line : c.lines) lines << QString::fromStdString(line);
    QCOMPARE(Lines(window_->List1), lines);
    QCOMPARE(window_->SelectedLine(), c.selected);
    QCOMPARE(window_->Text1->text(), QString::fromStdString(c.text));
    QCOMPARE(ReadFile("players.txt"), std::optional<QByteArray>(FromStd(c.fileAfter)));
  }

  // --- delete ---------------------------------------------------------------------------------

  void deletingTheOnlyLineLeavesNothing() {
    Open(QByteArray("Bob\r\n"));
    window_->answers.push_back(MessageAnswer::Yes);
    Click(window_->Label4);
    window_->messages.clear();
    QCOMPARE(window_->List1->count(), 0);
    QCOMPARE(window_->SelectedLine(), -1);
    QVERIFY(window_->Text1->text().isEmpty());
    QCOMPARE(ReadFile("players.txt"), QByteArray());
  }

  // A double click is one click and one more press, as the design's toolkit counts them.
  void doubleClickOnDeleteAsksOnce() {
    Open(QByteArray("Bob\r\nAnn\r\n"));
    // One answer for one question. A second click would ask again, find the queue empty and be
    // caught by cleanup().
    window_->answers.push_back(MessageAnswer::Yes);
    // What a real double click delivers: press, release, double-click press, release.
    QTest::mousePress(window_->Label4, Qt::LeftButton);
    QTest::mouseRelease(window_->Label4, Qt::LeftButton);
    // The window's filter clears pressed_ on this event, so the release that follows does not
    // count as a second click.
    QTest::mouseDClick(window_->Label4, Qt::LeftButton);
    QTest::mouseRelease(window_->Label4, Qt::LeftButton);
    QCOMPARE(window_->messages.size(), size_t{1});
    window_->messages.clear();
    QCOMPARE(Lines(window_->List1), QStringList{"Ann"});
  }

  // --- the list -------------------------------------------------------------------------------

  void listClickTakesTheLineIntoTheTextBox() {
    Open(QByteArray("Bob\r\nAnn\r\nCid\r\n"));
    SelectLine(2);
    QCOMPARE(window_->Text1->text(), QString("Cid"));
    Type("typed");
    // This click changes no selection. It reaches the window through the list's clicked signal,
    // and the typed text is replaced by the line's name again.
    SelectLine(2);  // the line that is already selected
    QCOMPARE(window_->Text1->text(), QString("Cid"));
    // Moving by key gives no click; this one arrives through itemSelectionChanged.
    QTest::keyClick(window_->List1, Qt::Key_Up);
    QTRY_COMPARE(window_->Text1->text(), QString("Ann"));
  }

  // --- keys that run nothing -----------------------------------------------------------------

  // Neither control takes Enter or Escape as a command, as in the native window: with a name
  // typed that Add would take and a line selected that Modify and Delete would act on.
  void enterAndEscapeRunNothing_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    for (const char* focus : {"Text1", "List1"}) {
      QTest::addRow("Enter in %s", focus)
          << QString(focus) << Qt::Key_Return << Qt::KeyboardModifiers(Qt::NoModifier);
      QTest::addRow("keypad Enter in %s", focus)
          << QString(focus) << Qt::Key_Enter << Qt::KeyboardModifiers(Qt::KeypadModifier);
      QTest::addRow("Escape in %s", focus)
          << QString(focus) << Qt::Key_Escape << Qt::KeyboardModifiers(Qt::NoModifier);
    }
  }
  void enterAndEscapeRunNothing() {
    QFETCH(QString, focus);
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    // Any rewrite of the file gives the unended last record its line end.
    const QByteArray roster = "Bob\r\nAnn\r\n" + Unshown;
    Open(roster);
    SelectLine(1);
    Type("Zed");
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    QWidget* control = window_->findChild<QWidget*>(focus);
    QVERIFY(control);
    control->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), control);
    QSignalSpy closed(window_.get(), &frmPlayer::Closed);
    const PressesSeen seen(control, key);

    const QStringList opened = PressNotingWindows(key, modifiers);
    QVERIFY2(opened.isEmpty(), qPrintable(opened.join(", ")));

    QVERIFY2(window_->messages.empty(),
             window_->messages.empty() ? "" : window_->messages.front().text.c_str());
    QCOMPARE(ReadFile("players.txt").value_or("(no file)"), roster);  // QTest prints no optional
    QCOMPARE(Lines(window_->List1), QStringList({"Bob", "Ann"}));
    QCOMPARE(window_->SelectedLine(), 1);
    QCOMPARE(window_->Text1->text(), QString("Zed"));
    QCOMPARE(closed.count(), 0);
    QVERIFY(window_->isVisible());
    QCOMPARE(seen.count, 1);  // the key did reach the control
  }

  // --- tool tips and the hover look -----------------------------------------------------------

  void toolTips_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("tip");
    QTest::newRow("add") << "Label2" << 1 << "新增玩家----'张三'";
    QTest::newRow("modify") << "Label3" << 1 << "将选定的玩家名字改为----'张三'";
    // Delete's tip names the selected line, while those of Add and Modify name the text typed. The
    // test gives them different names, Ann and 张三, so that a mix-up shows.
    QTest::newRow("delete") << "Label4" << 1 << "删除选定的玩家----'Ann'";
    QTest::newRow("delete, nothing selected") << "Label4" << -1 << "删除选定的玩家----''";
    QTest::newRow("exit") << "Label5" << 1 << "那就...886!";
  }
  void toolTips() {
    QFETCH(QString, label);
    QFETCH(int, selected);
    QFETCH(QString, tip);
    Open(QByteArray("Bob\r\nAnn\r\n"));
    if (selected >= 0)
      SelectLine(selected);
    else
      window_->List1->clearSelection();
    // Comes after the selection is set, since a change of selection writes to the same box.
    Type("张三");
    QLabel* w = CommandLabelNamed(label);
    // The tip is made when the mouse moves over the label, from the text and the selection at that
    // moment.
    MoveOver(w);
    QTRY_COMPARE(w->toolTip(), tip);
  }

  void hoverLookIsVisibleAndBareWindowRestoresIt() {
    Open(QByteArray("Bob\r\n"));
    QLabel* modify = window_->Label3;
    MoveOver(modify);
    QTRY_COMPARE(window_->Controller().HoverLabel(), CommandLabel::Modify);
    const QColor hover = LabelFill(modify);
    QVERIFY2(hover != LabelBack, qPrintable(hover.name()));
    // The picture shows through the label.
    const QImage picture(":/player/background.bmp");
    // Window and picture share their origin and scale, so a point of one is the same point of the
    // other: the label at (123, 336) shows the picture's pixel (126, 339).
    QCOMPARE(hover, picture.pixelColor(modify->pos() + QPoint(3, 3)));

    // Onto the heading or the list: still hovered. Onto the bare window: back to normal.
    MoveOver(window_->List1);
    MoveOver(window_->Label1);
    QCOMPARE(window_->Controller().HoverLabel(), CommandLabel::Modify);
    QCOMPARE(LabelFill(modify), hover);
    MoveOverBareWindow();
    QTRY_COMPARE(window_->Controller().HoverLabel(), CommandLabel::None);
    QCOMPARE(LabelFill(modify), LabelBack);
  }

  void mouseDownRestoresTheLookButKeepsHoverLabel() {
    Open(QByteArray("Bob\r\n"));
    QLabel* del = window_->Label4;
    MoveOver(del);
    QTRY_COMPARE(window_->Controller().HoverLabel(), CommandLabel::Delete);
    // Any button restores the look, as the filter reports each press to the controller, but only
    // the left one sets pressed_.
    QTest::mousePress(del, Qt::RightButton);
    QCOMPARE(LabelFill(del), LabelBack);
    QCOMPARE(window_->Controller().HoverLabel(), CommandLabel::Delete);
    QTest::mouseRelease(del, Qt::RightButton);
    // A click on Delete would have asked its question, with Bob selected since the start.
    QVERIFY(window_->messages.empty());  // no click with the right button
  }

  void movingWithAButtonHeldDoesNothing() {
    Open(QByteArray("Bob\r\n"));
    QLabel* add = window_->Label2;
    QLabel* exit = window_->Label5;
    MoveOver(exit);
    QTRY_COMPARE(window_->Controller().HoverLabel(), CommandLabel::Exit);
    // Sets pressed_ to Exit and keeps the button down, so the move below arrives with a button
    // held and is passed to the controller as such.
    QTest::mousePress(exit, Qt::LeftButton);
    QTest::mouseMove(add);  // the button is still down
    QCOMPARE(window_->Controller().HoverLabel(), CommandLabel::Exit);
    QCOMPARE(LabelFill(add), LabelBack);
    // Still the tip given by the constructor; a move with no button held would have put the typed
    // name into it.
    QCOMPARE(add->toolTip(), QString("新增玩家"));
    // The left button was pressed on this same label, so only the position, outside its rectangle,
    // keeps this from being a click. A click on Exit would close the window.
    QTest::mouseRelease(exit, Qt::LeftButton, {}, QPoint(-5, -5));  // released off the label
    QVERIFY(window_->isVisible());
  }

  // --- exit and the real message boxes --------------------------------------------------------

  void exitClosesTheWindow() {
    Open("Bob\r\n" + Unshown);
    QSignalSpy closed(window_.get(), &frmPlayer::Closed);  // main() ends the program on it
    Click(window_->Label5);
    QTRY_VERIFY(!window_->isVisible());
    QCOMPARE(closed.count(), 1);
    QCOMPARE(ReadFile("players.txt"), "Bob\r\n" + Unshown);
  }

  // The boxes frmPlayer itself shows: modal, no icon, the title, the text and the buttons.
  void realMessageBoxes() {
    WriteFile("gtc.dat", TestGlyphTable());
    WriteFile("players.txt", "Bob\r\n<b>Ann</b>\r\n" + Unshown);
    frmPlayer window(Folder());
    QVERIFY(window.Load());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    struct Seen {
      QString title, text;
      QMessageBox::Icon icon = QMessageBox::NoIcon;
      QMessageBox::StandardButtons buttons;
      Qt::WindowModality modality = Qt::NonModal;
      Qt::TextFormat format = Qt::AutoText;
    };
    // Answers the next box once it is up, by clicking its button.
    auto answerWith = [](QMessageBox::StandardButton button, Seen* seen) {
      auto* timer = new QTimer;
      QObject::connect(timer, &QTimer::timeout, [timer, button, seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        *seen = {box->windowTitle(),     box->text(),           box->icon(),
                 box->standardButtons(), box->windowModality(), box->textFormat()};
        timer->deleteLater();
        QTest::mouseClick(box->button(button), Qt::LeftButton);
      });
      timer->start(10);
    };

    Seen seen;
    window.List1->clearSelection();
    answerWith(QMessageBox::Ok, &seen);
    QTest::mouseClick(window.Label3, Qt::LeftButton);
    QCOMPARE(seen.title, QString("错误"));
    QCOMPARE(seen.text, QString("请选取要修改的玩家名字！"));
    QCOMPARE(seen.icon, QMessageBox::NoIcon);
    QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(seen.modality, Qt::ApplicationModal);

    window.List1->setCurrentRow(1);
    answerWith(QMessageBox::No, &seen);
    QTest::mouseClick(window.Label4, Qt::LeftButton);
    QCOMPARE(seen.title, QString("Player"));
    QCOMPARE(seen.text, QString("确实要删除“<b>Ann</b>”吗？"));
    QCOMPARE(seen.format, Qt::PlainText);
    QCOMPARE(seen.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(ReadFile("players.txt"), "Bob\r\n<b>Ann</b>\r\n" + Unshown + "\r\n");

    answerWith(QMessageBox::Yes, &seen);
    QTest::mouseClick(window.Label4, Qt::LeftButton);
    QCOMPARE(ReadFile("players.txt"), "Bob\r\n" + Unshown + "\r\n");
    QCOMPARE(Lines(window.List1), QStringList{"Bob"});
  }
};

// Q_OBJECT is used in a .cpp file here, so the code moc generates is included below, after the
// class it refers to.
QTEST_MAIN(FrmPlayerTest)
#include "frm_player_test.moc"
