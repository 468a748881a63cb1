// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The component layer: components hold their own state; a backend's peer
// shows that state and feeds user actions back through the User* calls,
// which update the component first and then raise its event.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Strings.h"
#include "platform/Types.h"

namespace zq {

class TForm;
class TWinControl;
class TControl;

// What changed on a control, for its peer.
enum class TProp {
  Bounds,
  Visible,
  Enabled,
  Text,
  Caption,
  Font,
  Color,
  WindowState,
  ItemIndex,
  TopIndex,
  ItemHeight,
  Focus,
  ReadOnly,
  Items,
  Constraints
};

class TControlPeer {
 public:
  virtual ~TControlPeer() = default;
  virtual void PropChanged(TControl& control, TProp prop) = 0;
};

class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  std::string Name;
  TComponent* Owner() const { return owner_; }
  const std::vector<TComponent*>& Components() const { return owned_; }
  TComponent* FindComponent(const std::string& name) const;

 protected:
  // Frees the owned components now, while the owner is still whole.
  void DestroyComponents();

 private:
  TComponent* owner_;
  std::vector<TComponent*> owned_;  // deleted with the owner, last first
  bool destroying_ = false;
};

using TColor = uint32_t;  // 0x00BBGGRR
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clBtnFace = 0xFF00000F;
inline constexpr TColor clWindow = 0xFF000005;
inline constexpr TColor clWindowText = 0xFF000008;

class TFont {
 public:
  static constexpr int PixelsPerInch = 96;
  // The largest size drawn; a larger one is kept but drawn at this size.
  static constexpr int MaxDrawnSize = 400;  // points
  std::string Name = "Lucida Console";
  TColor Color = clWindowText;
  int64_t Height() const { return height_; }  // negative: character height in pixels
  int Size() const;                           // points, as set, whatever they are
  void SetHeight(int h) { height_ = h; }
  void SetSize(int points);
  // The character height drawn: at least a pixel, at most MaxDrawnSize.
  int PixelHeight() const;

 private:
  // 64 bits: any size of 32 bits has its height.
  int64_t height_ = -16;
};

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner) : TComponent(owner) {}

  TWinControl* Parent() const { return parent_; }
  void SetParent(TWinControl* parent);
  TForm* ParentForm() const;

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
  virtual void SetBounds(int left, int top, int width, int height);

  bool Visible() const { return visible_; }
  virtual void SetVisible(bool v);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  TAlign Align = TAlign::alNone;
  int TabOrder = 0;
  TColor Color = clWindow;

  TFont Font;
  bool ParentFont = true;
  // Call after changing Font: children that share it follow.
  virtual void FontChanged();
  void SetFontHeight(int h) {
    Font.SetHeight(h);
    FontChanged();
  }
  void SetFontSize(int points) {
    Font.SetSize(points);
    FontChanged();
  }

  // What a screen reader calls the control; set before the window is built.
  std::string AccessibleName;

  TControlPeer* Peer = nullptr;
  void Notify(TProp prop);

 protected:
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;
  bool enabled_ = true;
  TWinControl* parent_ = nullptr;
};

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* owner) : TControl(owner) {}
  const std::vector<TControl*>& Controls() const { return controls_; }
  void SetBounds(int left, int top, int width, int height) override;
  void SetFocus();
  bool Focused() const;
  virtual int ClientWidth() const { return width_; }
  virtual int ClientHeight() const { return height_; }
  // Lays out the aligned children in the order they were added.
  void Realign();
  void FontChanged() override;

 private:
  friend class TControl;
  std::vector<TControl*> controls_;
};

class TPanel : public TWinControl {
 public:
  explicit TPanel(TComponent* owner) : TWinControl(owner) {}
  std::string Caption;
};

// Which end of a text too long for its place is left out, marked with "…".
enum class TEllipsisPosition { epEndEllipsis, epStartEllipsis };

// A single-line edit. With AutoSize its height follows the font.
class TEdit : public TWinControl {
 public:
  explicit TEdit(TComponent* owner) : TWinControl(owner) {}
  const std::string& Text() const { return text_; }
  void SetText(const std::string& t);
  bool ReadOnly = false;
  bool AutoSize = true;
  TEllipsisPosition EllipsisPosition = TEllipsisPosition::epEndEllipsis;
  void FontChanged() override;

 private:
  std::string text_;
};

class TListBox : public TWinControl {
 public:
  explicit TListBox(TComponent* owner);
  TStrings Items;
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int i);
  int TopIndex() const { return topIndex_; }
  void SetTopIndex(int i);
  int ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int h);
  int VisibleRows() const;
  // A note on a line, such as what it said before a correction: shown as
  // a mark, and in its tip and accessible description. Empty: none.
  void SetNote(int line, const std::string& note);
  std::string Note(int line) const;
  const std::map<int, std::string>& Notes() const { return notes_; }
  void ClearNotes();
  // The backend's view of the notes, told of every change.
  std::function<void()> OnNotesChanged;

  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  // The backend's view of the items, told of every change.
  TStringsListener* ItemsView = nullptr;

  // User actions.
  void UserSelect(int index);
  void UserDblClick();
  void UserMouseDown(TMouseButton button, TShiftState shift, int x, int y);
  // Arrow and page keys once the list has the focus; true when used.
  bool NavigateKey(uint16_t key);

 private:
  class Tracker;
  int itemIndex_ = -1;
  int topIndex_ = 0;
  int itemHeight_ = 16;
  std::map<int, std::string> notes_;
  std::unique_ptr<TStringsListener> tracker_;
};

class TStringGrid : public TWinControl {
 public:
  explicit TStringGrid(TComponent* owner) : TWinControl(owner) {}
  int ColCount = 2;
  int RowCount = 2;
  int FixedCols = 0;
  int FixedRows = 0;
  int DefaultColWidth = 62;
  int DefaultRowHeight = 16;
  std::vector<int> ColWidths{62, 62};
  void SetColWidth(int col, int w);
};

class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* owner) : TComponent(owner) {}
  std::string Caption;  // "-" is a separator; "&" marks the access letter
  bool Checked = false;
  bool Checkable = false;  // an option: its check box shows while unchecked too
  int ShortCut = 0;        // key code with scShift/scCtrl/scAlt
  // One of a choice: drawn as a radio item, exclusive with the radio items of
  // the same GroupIndex under the same parent. Checked stays the program's.
  bool RadioItem = false;
  int GroupIndex = 0;
  TNotifyEvent OnClick;
  std::vector<TMenuItem*> Items;
  TMenuItem* Add(TMenuItem* item);
  bool IsLine() const { return Caption == "-"; }
  void Click();  // runs the handler through the application's error handler
};

std::string ShortCutToText(int shortCut);

class TPopupMenu : public TComponent {
 public:
  explicit TPopupMenu(TComponent* owner);
  bool AutoPopup = true;
  TMenuItem* Items;
  // Opens centred horizontally on (x, y); returns when the menu has closed.
  void Popup(int x, int y);
};

// A picture of pixels, for the notification icon.
class TCanvas {
 public:
  TColor PenColor = clBlack;
  TColor BrushColor = clWhite;
  // Right and bottom exclusive; outline in the pen colour, inside in the brush.
  void Rectangle(int x1, int y1, int x2, int y2);

 private:
  friend class TBitmap;
  class TBitmap* owner_ = nullptr;
};

class TBitmap {
 public:
  TBitmap();
  TBitmap(const TBitmap& other);
  TBitmap& operator=(const TBitmap& other);
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetWidth(int w) { Resize(w, height_); }
  void SetHeight(int h) { Resize(width_, h); }
  TColor Pixel(int x, int y) const;
  void SetPixel(int x, int y, TColor c);
  TColor TransparentColor() const;  // the bottom-left pixel
  TCanvas Canvas;

 private:
  void Resize(int w, int h);
  int width_ = 0, height_ = 0;
  std::vector<TColor> pixels_;
};

// An icon: a picture and a mask, or the program's own named image.
class TIcon {
 public:
  std::string ResourceName;  // the shipped image, when not drawn
  TBitmap Image;
  std::vector<bool> Mask;  // true where transparent
};

class TImageList {
 public:
  TImageList(int width, int height) : width_(width), height_(height) {}
  void Clear() { images_.clear(); }
  int AddMasked(const TBitmap& bitmap, TColor maskColor);
  void GetIcon(int index, TIcon& icon) const;
  int Count() const { return static_cast<int>(images_.size()); }

 private:
  int width_, height_;
  std::vector<TIcon> images_;
};

}  // namespace zq
