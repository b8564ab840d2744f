#include "frm_player.h"

#include <commctrl.h>

#include <cstring>
#include <initializer_list>
#include <iterator>
#include <utility>

#include "resources.h"
#include "window_design.h"

namespace {

using player::CommandLabel;
using player::LabelLook;

namespace design = player::design;

constexpr int PointsPerInch = 72;

constexpr COLORREF Colour(design::Rgb rgb) {
  return RGB(rgb.red, rgb.green, rgb.blue);
}
constexpr COLORREF HeadingInk = Colour(design::Label1.ink);
constexpr COLORREF ListBack = Colour(design::List1.back);
constexpr COLORREF ListInk = Colour(design::List1.ink);
constexpr COLORREF TextBack = Colour(design::Text1.back);
constexpr COLORREF TextInk = Colour(design::Text1.ink);
constexpr COLORREF LabelBack = Colour(design::LabelBack);
constexpr COLORREF LabelInk = Colour(design::LabelInk);

// Chinese faces tried, in order, after the design's own where that is not installed.
constexpr const wchar_t* SongFaces[] = {
    L"宋体",
    L"SimSun",
    L"新宋体",
    L"NSimSun",
    L"Noto Serif CJK SC",
    L"Noto Sans CJK SC",
    L"AR PL UMing CN",
    L"WenQuanYi Zen Hei",
    L"文泉驿正黑",
    L"WenQuanYi Micro Hei",
    L"Source Han Serif SC",
    L"Source Han Sans SC",
};

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                        nullptr, nullptr);
  return out;
}

std::wstring WindowText(HWND hwnd) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(::GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

int CALLBACK NoteFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM found) {
  // Vertical faces ("@...") draw characters on their side.
  if (font->lfFaceName[0] == L'@') return 1;
  std::wcsncpy(reinterpret_cast<wchar_t*>(found), font->lfFaceName, LF_FACESIZE - 1);
  return 0;
}

// The first of `preferred`, then of SongFaces, that this system has with the GB2312 character
// set; else any face it has with that set; else the first preferred one (GDI then picks).
std::wstring ChineseFace(HDC dc, std::initializer_list<const wchar_t*> preferred) {
  std::vector<const wchar_t*> faces(preferred);
  faces.insert(faces.end(), std::begin(SongFaces), std::end(SongFaces));
  for (const wchar_t* face : faces) {
    LOGFONTW query{};
    query.lfCharSet = GB2312_CHARSET;
    std::wcsncpy(query.lfFaceName, face, LF_FACESIZE - 1);
    wchar_t found[LF_FACESIZE] = {};
    ::EnumFontFamiliesExW(dc, &query, NoteFace, reinterpret_cast<LPARAM>(found), 0);
    if (found[0]) return face;
  }
  LOGFONTW any{};
  any.lfCharSet = GB2312_CHARSET;
  wchar_t found[LF_FACESIZE] = {};
  ::EnumFontFamiliesExW(dc, &any, NoteFace, reinterpret_cast<LPARAM>(found), 0);
  return found[0] ? std::wstring(found) : std::wstring(*preferred.begin());
}

HFONT ChineseFont(HDC dc, const design::Font& font, int dpi) {
  const std::wstring face = Wide(font.face);
  const std::wstring alias = font.alias ? Wide(font.alias) : std::wstring();
  const std::wstring chosen =
      font.alias ? ChineseFace(dc, {face.c_str(), alias.c_str()}) : ChineseFace(dc, {face.c_str()});
  return ::CreateFontW(-::MulDiv(font.points, dpi, PointsPerInch), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                       FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, chosen.c_str());
}

}  // namespace

// The resource holds the whole .bmp file; its header and pixels are used in place.
frmPlayer::Picture frmPlayer::FindPicture(HINSTANCE instance) {
  HRSRC found = ::FindResourceW(instance, MAKEINTRESOURCEW(IDR_BACKGROUND), RT_RCDATA);
  HGLOBAL loaded = found ? ::LoadResource(instance, found) : nullptr;
  const auto* file = static_cast<const BYTE*>(loaded ? ::LockResource(loaded) : nullptr);
  const DWORD size = found ? ::SizeofResource(instance, found) : 0;
  if (!file || size < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) || file[0] != 'B' ||
      file[1] != 'M') {
    return {};
  }
  BITMAPFILEHEADER header;
  std::memcpy(&header, file, sizeof header);
  DWORD infoSize;
  std::memcpy(&infoSize, file + sizeof header, sizeof infoSize);
  if (header.bfOffBits > size || sizeof header + infoSize > header.bfOffBits) return {};
  Picture picture;
  picture.info = reinterpret_cast<const BITMAPINFO*>(file + sizeof header);
  picture.bits = file + header.bfOffBits;
  picture.size = size - header.bfOffBits;
  return picture;
}

namespace {

constexpr UINT_PTR AfterPaintTimer = 1;
// Control ids keep clear of IDOK and IDCANCEL, which Enter and Escape send to the window: a
// notification from a label never reads as one of those keys.
constexpr int LabelId = 100;  // Label1 to Label5: 101 to 105
constexpr int ListId = 110;
constexpr int TextId = 111;

}  // namespace

int frmPlayer::Px(int twips) const {
  return ::MulDiv(twips, dpi_, design::TwipsPerInch);
}

// The picture from the window's top-left corner, at the screen's resolution, into `dc` whose
// origin lies at `origin` of the window; the DC clips it.
void frmPlayer::DrawPicture(HDC dc, POINT origin) const {
  const BITMAPINFOHEADER& p = picture_.info->bmiHeader;
  const int height = p.biHeight < 0 ? -p.biHeight : p.biHeight;
  ::SetStretchBltMode(dc, COLORONCOLOR);
  ::StretchDIBits(dc, -origin.x, -origin.y, ::MulDiv(p.biWidth, dpi_, design::DesignDpi),
                  ::MulDiv(height, dpi_, design::DesignDpi), 0, 0, p.biWidth, height, picture_.bits,
                  picture_.info, DIB_RGB_COLORS, SRCCOPY);
}

frmPlayer::frmPlayer(HINSTANCE instance, std::filesystem::path folder) : instance_(instance) {
  // The program declares itself aware of the system's resolution (its manifest): the layout,
  // the fonts and the picture scale with it, as the design's twips and points do.
  HDC screen = ::GetDC(nullptr);
  dpi_ = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  picture_ = FindPicture(instance);
  labelBack_ = ::CreateSolidBrush(LabelBack);
  listBack_ = ::CreateSolidBrush(ListBack);
  textBack_ = ::CreateSolidBrush(TextBack);

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = ClassName;
  ::RegisterClassExW(&wc);

  const int width = Px(design::WindowPlace.width);
  const int height = Px(design::WindowPlace.height);
  RECT work{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int left = work.left + (work.right - work.left - width) / 2;
  const int top = work.top + (work.bottom - work.top - height) / 2;
  // A tool window stays out of the task bar; a popup has no frame, so it cannot be moved or
  // resized. Children are clipped: every control paints its own background.
  ::CreateWindowExW(WS_EX_TOOLWINDOW, ClassName, Wide(design::WindowTitle).c_str(),
                    WS_POPUP | WS_CLIPCHILDREN, left, top, width, height, nullptr, nullptr,
                    instance, this);
  if (!hwnd_) return;
  CreateControls();
  controller_ = std::make_unique<player::WindowController>(*this, std::move(folder));
}

frmPlayer::~frmPlayer() {
  if (hwnd_) ::DestroyWindow(hwnd_);
  for (HGDIOBJ object : {static_cast<HGDIOBJ>(song_), static_cast<HGDIOBJ>(heading_),
                         static_cast<HGDIOBJ>(labelBack_), static_cast<HGDIOBJ>(listBack_),
                         static_cast<HGDIOBJ>(textBack_)}) {
    if (object) ::DeleteObject(object);
  }
  if (bigIcon_) ::DestroyIcon(bigIcon_);
  if (smallIcon_) ::DestroyIcon(smallIcon_);
}

void frmPlayer::CreateControls() {
  HDC dc = ::GetDC(hwnd_);
  song_ = ChineseFont(dc, design::SongFont, dpi_);
  heading_ = ChineseFont(dc, design::HeadingFont, dpi_);

  const auto child = [this](const wchar_t* cls, const design::Control& d, DWORD style,
                            DWORD exStyle, int id, HFONT font) {
    const design::Place& at = d.place;
    HWND w = ::CreateWindowExW(
        exStyle, cls, d.caption ? Wide(d.caption).c_str() : L"", WS_CHILD | WS_VISIBLE | style,
        Px(at.left), Px(at.top), Px(at.width), Px(at.height), hwnd_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
    ::SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return w;
  };

  // The heading, sized to its caption; the picture shows through its background.
  const std::wstring heading = Wide(design::Label1.caption);
  Label1 = child(L"STATIC", design::Label1, SS_LEFT | SS_NOPREFIX, 0, LabelId + 1, heading_);
  HGDIOBJ old = ::SelectObject(dc, heading_);
  SIZE extent{};
  ::GetTextExtentPoint32W(dc, heading.c_str(), static_cast<int>(heading.size()), &extent);
  ::SelectObject(dc, old);
  ::ReleaseDC(hwnd_, dc);
  ::SetWindowPos(Label1, nullptr, 0, 0, extent.cx, extent.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  List1 =
      child(L"LISTBOX", design::List1, LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP,
            WS_EX_CLIENTEDGE, ListId, song_);
  Text1 =
      child(L"EDIT", design::Text1, ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, TextId, song_);
  ::SendMessageW(Text1, EM_SETLIMITTEXT, 0, 0);  // 0: as long as the control can hold

  // Command labels: bordered, centred; SS_NOTIFY lets them see the mouse. They never take the
  // focus, so the commands are reached with the mouse only.
  const DWORD command = SS_CENTER | SS_CENTERIMAGE | SS_NOPREFIX | SS_NOTIFY | WS_BORDER;
  Label2 = child(L"STATIC", design::Label2, command, 0, LabelId + 2, song_);
  Label3 = child(L"STATIC", design::Label3, command, 0, LabelId + 3, song_);
  Label4 = child(L"STATIC", design::Label4, command, 0, LabelId + 4, song_);
  Label5 = child(L"STATIC", design::Label5, command, 0, LabelId + 5, song_);
  for (HWND label : {Label2, Label3, Label4, Label5}) {
    staticProc_ = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(
        label, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&frmPlayer::LabelProc)));
  }

  for (CommandLabel label : design::CommandLabels) {
    const char* tip = design::CommandLabelDesign(label)->toolTip;
    if (tip) labelTips_[static_cast<int>(label)] = Wide(tip);
  }
}

// What the window does not show is made once it has painted: its icon (which shows only where
// the system lists windows) and the tool tips, whose library's start-up would otherwise delay
// the window's first appearance.
void frmPlayer::AfterFirstPaint() {
  const auto icon = [this](int width, int height) {
    return static_cast<HICON>(::LoadImageW(instance_, MAKEINTRESOURCEW(IDI_PLAYER), IMAGE_ICON,
                                           ::GetSystemMetrics(width), ::GetSystemMetrics(height),
                                           0));
  };
  bigIcon_ = icon(SM_CXICON, SM_CYICON);
  smallIcon_ = icon(SM_CXSMICON, SM_CYSMICON);
  ::SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
  ::SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));

  HMODULE common = ::LoadLibraryW(L"comctl32.dll");
  using InitProc = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  const auto init = common ? reinterpret_cast<InitProc>(reinterpret_cast<void*>(
                                 ::GetProcAddress(common, "InitCommonControlsEx")))
                           : nullptr;
  const INITCOMMONCONTROLSEX classes{sizeof classes, ICC_BAR_CLASSES};
  if (!init || !init(&classes)) return;
  tips_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                            WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr, instance_, nullptr);
  // The system's tip font may lack Chinese characters; the window's own has them.
  ::SendMessageW(tips_, WM_SETFONT, reinterpret_cast<WPARAM>(song_), FALSE);
  AddToolTip(List1, Wide(design::List1.toolTip).c_str());
  AddToolTip(Text1, Wide(design::Text1.toolTip).c_str());
  for (CommandLabel label : design::CommandLabels) {
    AddToolTip(LabelWindow(label), labelTips_[static_cast<int>(label)].c_str());
  }
}

void frmPlayer::AddToolTip(HWND control, const wchar_t* text) {
  TTTOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;  // accepted by every version of the common controls
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = hwnd_;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = const_cast<wchar_t*>(text);
  ::SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

bool frmPlayer::Load() {
  return controller_->Start();
}

void frmPlayer::Show() {
  ::SetFocus(List1);
  ::ShowWindow(hwnd_, SW_SHOW);
  // The window and every control paint at once, before the first message is taken.
  ::RedrawWindow(hwnd_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void frmPlayer::ShowLines(const std::vector<std::string>& lines, int selected) {
  showingLines_ = true;
  ::SendMessageW(List1, WM_SETREDRAW, FALSE, 0);
  const int count = static_cast<int>(lines.size());
  int have = static_cast<int>(::SendMessageW(List1, LB_GETCOUNT, 0, 0));
  while (have > count) ::SendMessageW(List1, LB_DELETESTRING, static_cast<WPARAM>(--have), 0);
  for (int i = 0; i < count; ++i) {
    const std::wstring text = Wide(lines[i]);
    const auto at = static_cast<WPARAM>(i);
    if (i < have) {
      std::wstring shown(static_cast<std::size_t>(::SendMessageW(List1, LB_GETTEXTLEN, at, 0)) + 1,
                         L'\0');
      shown.resize(static_cast<std::size_t>(
          ::SendMessageW(List1, LB_GETTEXT, at, reinterpret_cast<LPARAM>(shown.data()))));
      if (shown == text) continue;
      ::SendMessageW(List1, LB_DELETESTRING, at, 0);
    }
    ::SendMessageW(List1, LB_INSERTSTRING, at, reinterpret_cast<LPARAM>(text.c_str()));
  }
  const bool some = selected >= 0 && selected < count;
  ::SendMessageW(List1, LB_SETCURSEL,
                 some ? static_cast<WPARAM>(selected) : static_cast<WPARAM>(-1), 0);
  ::SendMessageW(List1, WM_SETREDRAW, TRUE, 0);
  ::InvalidateRect(List1, nullptr, TRUE);
  showingLines_ = false;
}

int frmPlayer::SelectedLine() const {
  const LRESULT line = ::SendMessageW(List1, LB_GETCURSEL, 0, 0);
  return line == LB_ERR ? -1 : static_cast<int>(line);
}

std::string frmPlayer::Text() const {
  return Utf8(WindowText(Text1));
}

void frmPlayer::SetText(const std::string& text) {
  ::SetWindowTextW(Text1, Wide(text).c_str());
}

// The hover look is the label's background turned see-through: the light strip of the picture
// shows instead of the tan of the normal look. Colour and border stay.
void frmPlayer::SetLabelLook(CommandLabel label, LabelLook look) {
  if (HWND w = LabelWindow(label)) {
    looks_[static_cast<int>(label)] = look;
    ::InvalidateRect(w, nullptr, TRUE);
  }
}

void frmPlayer::SetLabelToolTip(CommandLabel label, const std::string& tip) {
  HWND w = LabelWindow(label);
  if (!w) return;
  std::wstring& text = labelTips_[static_cast<int>(label)];
  text = Wide(tip);
  if (!tips_) return;  // set when the tool tips are made
  TTTOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.hwnd = hwnd_;
  tool.uId = reinterpret_cast<UINT_PTR>(w);
  tool.lpszText = text.data();
  ::SendMessageW(tips_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

player::MessageAnswer frmPlayer::ShowMessage(const player::WindowMessage& message) {
  const bool question = message.buttons == player::MessageButtons::YesNo;
  // No icon; modal to the window, and Yes (or OK) is the default button.
  const int answer = ::MessageBoxW(
      hwnd_, Wide(message.text).c_str(), Wide(message.title).c_str(),
      (question ? MB_YESNO : MB_OK) | MB_DEFBUTTON1 | MB_APPLMODAL | MB_SETFOREGROUND);
  if (!question) return player::MessageAnswer::Ok;
  return answer == IDYES ? player::MessageAnswer::Yes : player::MessageAnswer::No;
}

void frmPlayer::CloseWindow() {
  // Posted: the click that asked for it is still being handled by a label that closing destroys.
  ::PostMessageW(hwnd_, WM_CLOSE, 0, 0);
}

LRESULT CALLBACK frmPlayer::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* self = static_cast<frmPlayer*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    self->hwnd_ = hwnd;
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<frmPlayer*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return ::DefWindowProcW(hwnd, msg, wp, lp);
  if (msg == WM_NCDESTROY) {
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
    return ::DefWindowProcW(hwnd, msg, wp, lp);
  }
  return self->OnMessage(msg, wp, lp);
}

LRESULT frmPlayer::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;  // the picture is painted whole in WM_PAINT
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(hwnd_, &ps);
      if (picture_.info) {
        DrawPicture(dc, POINT{0, 0});  // whole: the window clips it to what needs paint
      } else {
        ::FillRect(dc, &ps.rcPaint, labelBack_);
      }
      ::EndPaint(hwnd_, &ps);
      // A timer, not a posted message: it comes only once the thread has waited, which is when
      // the painted window reaches the screen.
      if (!afterPaintAsked_) afterPaintAsked_ = ::SetTimer(hwnd_, AfterPaintTimer, 1, nullptr);
      return 0;
    }
    case WM_TIMER:
      if (wp == AfterPaintTimer) {
        ::KillTimer(hwnd_, AfterPaintTimer);
        AfterFirstPaint();
      }
      return 0;
    case WM_CTLCOLORSTATIC:
      return reinterpret_cast<LRESULT>(
          OnColourStatic(reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp)));
    case WM_CTLCOLORLISTBOX: {
      HDC dc = reinterpret_cast<HDC>(wp);
      ::SetTextColor(dc, ListInk);
      ::SetBkColor(dc, ListBack);
      return reinterpret_cast<LRESULT>(listBack_);
    }
    case WM_CTLCOLOREDIT: {
      HDC dc = reinterpret_cast<HDC>(wp);
      ::SetTextColor(dc, TextInk);
      ::SetBkColor(dc, TextBack);
      return reinterpret_cast<LRESULT>(textBack_);
    }
    case WM_MOUSEMOVE:
      // The heading lets the mouse through, so this is the bare window or the heading.
      controller_->WindowMouseMove();
      return 0;
    case WM_COMMAND:
      if (reinterpret_cast<HWND>(lp) == List1 && HIWORD(wp) == LBN_SELCHANGE && !showingLines_) {
        controller_->ListClicked();
      }
      return 0;  // Enter and Escape (IDOK, IDCANCEL from the dialog keys) do nothing
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    default:
      return ::DefWindowProcW(hwnd_, msg, wp, lp);
  }
}

HBRUSH frmPlayer::OnColourStatic(HDC dc, HWND control) {
  const CommandLabel label = CommandOf(control);
  const bool seeThrough =
      control == Label1 ||
      (label != CommandLabel::None && looks_[static_cast<int>(label)] == LabelLook::Hover);
  ::SetTextColor(dc, control == Label1 ? HeadingInk : LabelInk);
  if (!seeThrough || !picture_.info) {  // without a picture, the labels' colour stands in
    ::SetBkColor(dc, LabelBack);
    return labelBack_;
  }
  // The picture, lined up with the window's own, is painted here as the label's background; the
  // label then fills with the hollow brush and draws its caption over the picture.
  POINT origin{0, 0};
  ::MapWindowPoints(control, hwnd_, &origin, 1);
  DrawPicture(dc, origin);
  ::SetBkMode(dc, TRANSPARENT);
  return static_cast<HBRUSH>(::GetStockObject(HOLLOW_BRUSH));
}

LRESULT CALLBACK frmPlayer::LabelProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<frmPlayer*>(::GetWindowLongPtrW(::GetParent(hwnd), GWLP_USERDATA));
  if (!self) return ::DefWindowProcW(hwnd, msg, wp, lp);
  return self->OnLabelMessage(hwnd, msg, wp, lp);
}

LRESULT frmPlayer::OnLabelMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  using Button = player::WindowController::MouseButton;
  const CommandLabel label = CommandOf(hwnd);
  switch (msg) {
    case WM_MOUSEMOVE: {
      constexpr WPARAM AnyButton = MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_XBUTTON1 | MK_XBUTTON2;
      controller_->LabelMouseMove(label, (wp & AnyButton) != 0);
      return 0;  // a move over a label is not a move over the bare window
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      controller_->LabelButtonDown(label, Button::Left, msg == WM_LBUTTONDBLCLK);
      if (msg == WM_LBUTTONDOWN) ::SetCapture(hwnd);
      return 0;
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_XBUTTONDBLCLK:
      controller_->LabelButtonDown(label, Button::Other);
      return 0;
    case WM_LBUTTONUP: {
      RECT inside;
      ::GetClientRect(hwnd, &inside);
      const POINT at{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      // Letting the mouse go sends WM_CAPTURECHANGED at once, which is no lost press.
      releasingCapture_ = true;
      if (::GetCapture() == hwnd) ::ReleaseCapture();
      releasingCapture_ = false;
      controller_->LabelButtonUp(label, Button::Left, ::PtInRect(&inside, at) != 0);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // A press that lost the mouse to another window makes no click.
      if (!releasingCapture_) controller_->LabelPressLost();
      return 0;
    default:
      return ::CallWindowProcW(staticProc_, hwnd, msg, wp, lp);
  }
}

HWND frmPlayer::LabelWindow(CommandLabel label) const {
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

CommandLabel frmPlayer::CommandOf(HWND control) const {
  if (control == Label2) return CommandLabel::Add;
  if (control == Label3) return CommandLabel::Modify;
  if (control == Label4) return CommandLabel::Delete;
  if (control == Label5) return CommandLabel::Exit;
  return CommandLabel::None;
}
