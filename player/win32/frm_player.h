// frmPlayer, Player's only window, over the plain Windows API. It lays out the controls of the
// design as standard Windows controls and forwards their events to WindowController, which holds
// all the behaviour; the window itself only implements WindowView over its controls.
#pragma once

#include <windows.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "window_controller.h"
#include "window_view.h"

class frmPlayer : public player::WindowView {
 public:
  // The window class; a test driver finds the window by it and by the title "Player".
  static constexpr const wchar_t* ClassName = L"frmPlayer";

  // `folder` holds gtc.dat and players.txt. Builds the window and its controls, hidden.
  frmPlayer(HINSTANCE instance, std::filesystem::path folder);
  ~frmPlayer() override;
  frmPlayer(const frmPlayer&) = delete;
  frmPlayer& operator=(const frmPlayer&) = delete;

  bool ok() const { return hwnd_ != nullptr; }

  // Window load: false when the program must end (its reason has been shown).
  [[nodiscard]] bool Load();
  void Show();

  // The controls, named as in the design.
  HWND Label1 = nullptr;
  HWND List1 = nullptr;
  HWND Text1 = nullptr;
  HWND Label2 = nullptr;
  HWND Label3 = nullptr;
  HWND Label4 = nullptr;
  HWND Label5 = nullptr;

  HWND Handle() const { return hwnd_; }

  // WindowView
  void ShowLines(const std::vector<std::string>& lines, int selected) override;
  int SelectedLine() const override;
  std::string Text() const override;
  void SetText(const std::string& text) override;
  void SetLabelLook(player::CommandLabel label, player::LabelLook look) override;
  void SetLabelToolTip(player::CommandLabel label, const std::string& tip) override;
  player::MessageAnswer ShowMessage(const player::WindowMessage& message) override;
  void CloseWindow() override;

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  static LRESULT CALLBACK LabelProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp);
  LRESULT OnLabelMessage(HWND label, UINT msg, WPARAM wp, LPARAM lp);
  HBRUSH OnColourStatic(HDC dc, HWND control);

  void CreateControls();
  void AfterFirstPaint();
  void AddToolTip(HWND control, const wchar_t* text);
  HWND LabelWindow(player::CommandLabel label) const;
  player::CommandLabel CommandOf(HWND control) const;

  HINSTANCE instance_;
  HWND hwnd_ = nullptr;
  HWND tips_ = nullptr;
  HFONT song_ = nullptr;
  HFONT heading_ = nullptr;
  // The background picture, in the resources; it also stands behind see-through labels.
  struct Picture {
    const BITMAPINFO* info = nullptr;  // null: none, the labels' colour stands in
    const void* bits = nullptr;
    std::size_t size = 0;  // of the pixels
  };
  static Picture FindPicture(HINSTANCE instance);
  void DrawPicture(HDC dc, POINT origin) const;
  int Px(int twips) const;  // at the screen's resolution
  Picture picture_;
  int dpi_ = 96;  // the system's pixels an inch
  HBRUSH labelBack_ = nullptr;
  HBRUSH listBack_ = nullptr;
  HBRUSH textBack_ = nullptr;
  HICON bigIcon_ = nullptr;
  HICON smallIcon_ = nullptr;
  WNDPROC staticProc_ = nullptr;
  player::LabelLook looks_[5] = {};
  std::wstring labelTips_[5];  // the command labels' tool tips, by CommandLabel
  bool afterPaintAsked_ = false;
  bool showingLines_ = false;
  bool releasingCapture_ = false;  // in WM_LBUTTONUP, while the label lets the mouse go
  std::unique_ptr<player::WindowController> controller_;
};
