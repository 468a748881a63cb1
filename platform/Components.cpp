// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/Components.h"

#include <algorithm>
#include <cmath>

#include "platform/Errors.h"
#include "platform/Forms.h"

namespace zq {

namespace {
// Rounds a * b / c half away from zero, as the desktop's font scaling does;
// c > 0.
constexpr int64_t Scale(int64_t a, int64_t b, int64_t c) {
  // Doubling the magnitude and adding c before dividing by 2c adds the half that truncation would
  // lose: 10 * 96 / 72 is (1920 + 72) / 144, so 13.
  const int64_t n = a * b;
  const int64_t q = ((n < 0 ? -n : n) * 2 + c) / (2 * c);
  return n < 0 ? -q : q;
}
}  // namespace

// ---- TComponent

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  // DestroyComponents calls delete on what is still listed here, so a component left to its owner
  // must come from new.
  if (owner_) owner_->owned_.push_back(this);
}

TComponent::~TComponent() {
  DestroyComponents();
  if (owner_ && !owner_->destroying_) {
    auto& v = owner_->owned_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
}

// Each component is taken off the list and loses its owner before it is deleted, so its destructor
// does not touch the list being emptied. Testing the list afresh in each round also frees what a
// destructor adds.
void TComponent::DestroyComponents() {
  destroying_ = true;
  while (!owned_.empty()) {
    TComponent* c = owned_.back();
    owned_.pop_back();
    c->owner_ = nullptr;
    delete c;
  }
}

// Depth first: a component is tested before its own components and before its later siblings. The
// first exact match wins, and this component itself is not tested.
TComponent* TComponent::FindComponent(const std::string& name) const {
  for (TComponent* c : owned_) {
    if (c->Name == name) return c;
    if (TComponent* inner = c->FindComponent(name)) return inner;
  }
  return nullptr;
}

// ---- TFont

int TFont::Size() const { return static_cast<int>(-Scale(height_, 72, PixelsPerInch)); }
// Stored negative: 10 points become -13, and Size rounds -13 back to 10.
void TFont::SetSize(int points) { height_ = -Scale(points, PixelsPerInch, 72); }

// The limit of 400 points is 533 pixels. Clamping happens in 64 bits before the cast, so a huge
// height cannot wrap, and height 0 is drawn as 1.
int TFont::PixelHeight() const {
  constexpr int64_t largest = Scale(MaxDrawnSize, PixelsPerInch, 72);
  return static_cast<int>(std::clamp<int64_t>(height_ < 0 ? -height_ : height_, 1, largest));
}

// ---- TControl

void TControl::SetParent(TWinControl* parent) {
  if (parent_ == parent) return;
  if (parent_) {
    auto& v = parent_->controls_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  parent_ = parent;
  if (parent_) {
    parent_->controls_.push_back(this);
    if (ParentFont) {
      Font = parent_->Font;
      FontChanged();
    }
    if (Align != TAlign::alNone) parent_->Realign();
  }
}

// Climbs to the topmost parent; nullptr when that is not a form, as while the control is not yet
// placed in one.
TForm* TControl::ParentForm() const {
  const TControl* c = this;
  while (c->parent_) c = c->parent_;
  return dynamic_cast<TForm*>(const_cast<TControl*>(c));
}

void TControl::SetBounds(int left, int top, int width, int height) {
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  Notify(TProp::Bounds);
  if (parent_ && Align != TAlign::alNone) parent_->Realign();
}

void TControl::SetVisible(bool v) {
  if (visible_ == v) return;
  visible_ = v;
  Notify(TProp::Visible);
}

void TControl::SetEnabled(bool v) {
  if (enabled_ == v) return;
  enabled_ = v;
  Notify(TProp::Enabled);
}

void TControl::FontChanged() { Notify(TProp::Font); }

void TControl::Notify(TProp prop) {
  if (Peer) Peer->PropChanged(*this, prop);
}

// ---- TWinControl

void TWinControl::SetBounds(int left, int top, int width, int height) {
  // Compared before the base call overwrites the fields; a mere move leaves the children where
  // they are.
  const bool sized = width != width_ || height != height_;
  TControl::SetBounds(left, top, width, height);
  if (sized) Realign();
}

void TWinControl::SetFocus() {
  if (TForm* f = ParentForm()) f->SetActiveControl(this);
}

bool TWinControl::Focused() const {
  const TForm* f = ParentForm();
  return f && f->ActiveControl() == this;
}

// l, t, r and b bound the room still free. Each pass takes one alignment, so top and bottom bars
// get the full width before left and right ones take the height between them. In 100 by 80, a top
// bar of 20 and a left one of 30 leave a client child at (30, 20), 70 by 60. Hidden children take
// no room.
void TWinControl::Realign() {
  int l = 0, t = 0, r = ClientWidth(), b = ClientHeight();
  static constexpr TAlign order[] = {TAlign::alTop, TAlign::alBottom, TAlign::alLeft,
                                     TAlign::alRight, TAlign::alClient};
  for (TAlign a : order) {
    for (TControl* c : controls_) {
      if (c->Align != a || !c->Visible()) continue;
      const int w = std::max(0, r - l), h = std::max(0, b - t);
      // Set the fields directly: the child must not realign us again.
      int nl = c->Left(), nt = c->Top(), nw = c->Width(), nh = c->Height();
      switch (a) {
        case TAlign::alTop:
          nl = l;
          nt = t;
          nw = w;
          t += nh;
          break;
        case TAlign::alBottom:
          nl = l;
          nt = b - nh;
          nw = w;
          b -= nh;
          break;
        case TAlign::alLeft:
          nl = l;
          nt = t;
          nh = h;
          l += nw;
          break;
        case TAlign::alRight:
          nl = r - nw;
          nt = t;
          nh = h;
          r -= nw;
          break;
        // Takes the room without using it up, so two client children get the same rectangle.
        case TAlign::alClient:
          nl = l;
          nt = t;
          nw = w;
          nh = h;
          break;
        case TAlign::alNone: break;
      }
      // With alNone in place, the child's SetBounds does not call back into this Realign; a
      // container child still lays out its own children.
      const TAlign saved = c->Align;
      c->Align = TAlign::alNone;
      c->SetBounds(nl, nt, nw, nh);
      c->Align = saved;
    }
  }
}

// The virtual call carries the font down the tree; a child with ParentFont off stops it there, for
// its own children too.
void TWinControl::FontChanged() {
  TControl::FontChanged();
  for (TControl* c : controls_) {
    if (!c->ParentFont) continue;
    c->Font = Font;
    c->FontChanged();
  }
}

// ---- TEdit

void TEdit::SetText(const std::string& t) {
  if (t == text_) return;
  text_ = t;
  Notify(TProp::Text);
}

// SetHeight goes through SetBounds, so an aligned edit also makes its parent lay out again.
void TEdit::FontChanged() {
  TWinControl::FontChanged();
  // A single-line edit is its text's height plus its border.
  if (AutoSize) SetHeight(Font.PixelHeight() + 8);
}

// ---- TListBox

class TListBox::Tracker : public TStringsListener {
 public:
  explicit Tracker(TListBox& box) : box_(box) {}
  // The selection stays on the same item: with 5 selected, two lines inserted at 3 make it 7.
  // itemIndex_ is moved before the view is told.
  void Inserted(int index, int count) override {
    if (box_.itemIndex_ >= index) box_.itemIndex_ += count;
    if (box_.ItemsView) box_.ItemsView->Inserted(index, count);
  }
  // When two lines go at 3, a selected 6 becomes 4, while a selected 4 was itself removed and
  // becomes -1.
  void Removed(int index, int count) override {
    if (box_.itemIndex_ >= index + count)
      box_.itemIndex_ -= count;
    else if (box_.itemIndex_ >= index)
      box_.itemIndex_ = -1;
    Clamp();
    if (box_.ItemsView) box_.ItemsView->Removed(index, count);
  }
  void Changed(int index) override {
    if (box_.ItemsView) box_.ItemsView->Changed(index);
  }
  void Reset() override {
    box_.itemIndex_ = -1;
    box_.topIndex_ = 0;
    if (box_.ItemsView) box_.ItemsView->Reset();
    box_.Notify(TProp::ItemIndex);
    box_.Notify(TProp::TopIndex);
  }

 private:
  void Clamp() {
    const int n = box_.Items.Count();
    if (box_.topIndex_ > std::max(0, n - 1)) box_.topIndex_ = std::max(0, n - 1);
  }
  TListBox& box_;
};

TListBox::TListBox(TComponent* owner) : TWinControl(owner), tracker_(new Tracker(*this)) {
  // Set before an item can be added, so that itemIndex_ and topIndex_ follow from the first change
  // on.
  Items.SetListener(tracker_.get());
}

void TListBox::SetItemIndex(int i) {
  // An index out of range clears the selection, while SetTopIndex moves one to the nearest line.
  if (i < -1 || i >= Items.Count()) i = -1;
  if (i == itemIndex_) return;
  itemIndex_ = i;
  Notify(TProp::ItemIndex);
}

void TListBox::SetTopIndex(int i) {
  i = std::clamp(i, 0, std::max(0, Items.Count() - 1));
  if (i == topIndex_) return;
  topIndex_ = i;
  Notify(TProp::TopIndex);
}

void TListBox::SetItemHeight(int h) {
  if (h <= 0 || h == itemHeight_) return;
  itemHeight_ = h;
  Notify(TProp::ItemHeight);
}

int TListBox::VisibleRows() const { return itemHeight_ > 0 ? height_ / itemHeight_ : 0; }

void TListBox::SetNote(int line, const std::string& note) {
  if (note.empty())
    notes_.erase(line);
  else
    notes_[line] = note;
  if (OnNotesChanged) OnNotesChanged();
}

std::string TListBox::Note(int line) const {
  const auto it = notes_.find(line);
  return it == notes_.end() ? std::string() : it->second;
}

void TListBox::ClearNotes() {
  if (notes_.empty()) return;
  notes_.clear();
  if (OnNotesChanged) OnNotesChanged();
}

void TListBox::UserSelect(int index) {
  Application->Dispatch([&] {
    SetFocus();
    SetItemIndex(index);
  });
}

void TListBox::UserDblClick() {
  Application->Dispatch([&] {
    if (OnDblClick) OnDblClick(this);
  });
}

// The left button selects before the handler runs, so OnMouseDown sees the new ItemIndex. With
// lines of 16 and topIndex_ 10, y = 40 is row 10 + 2 = 12; a click below the last item leaves the
// selection alone.
void TListBox::UserMouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  Application->Dispatch([&] {
    if (button == TMouseButton::mbLeft) {
      SetFocus();
      const int row = itemHeight_ > 0 && y >= 0 ? topIndex_ + y / itemHeight_ : -1;
      if (row >= 0 && row < Items.Count()) SetItemIndex(row);
    }
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
  });
}

bool TListBox::NavigateKey(uint16_t key) {
  const int n = Items.Count();
  if (n == 0) return false;
  // One row less than the view, so that a line of the old page stays in sight.
  const int page = std::max(1, VisibleRows() - 1);
  const bool home = key == VK_HOME, end = key == VK_END;
  if (!home && !end && key != VK_UP && key != VK_DOWN && key != VK_PRIOR && key != VK_NEXT)
    return false;
  int i = itemIndex_;
  if (i < 0 && !home && !end) {
    // Nothing picked yet: start from the lowest line in view, the newest the
    // user sees, not from the first line of a long tape.
    i = std::min(n - 1, topIndex_ + std::max(1, VisibleRows()) - 1);
  } else {
    switch (key) {
      case VK_UP: i -= 1; break;
      case VK_DOWN: i += 1; break;
      case VK_PRIOR: i -= page; break;
      case VK_NEXT: i += page; break;
      case VK_HOME: i = 0; break;
      default: i = n - 1; break;
    }
  }
  i = std::clamp(i, 0, n - 1);
  SetItemIndex(i);
  const int rows = std::max(1, VisibleRows());
  if (i < topIndex_)
    SetTopIndex(i);
  else if (i >= topIndex_ + rows)
    SetTopIndex(i - rows + 1);
  return true;
}

// ---- TStringGrid

void TStringGrid::SetColWidth(int col, int w) {
  if (col < 0) return;
  if (static_cast<size_t>(col) >= ColWidths.size()) ColWidths.resize(col + 1, DefaultColWidth);
  ColWidths[static_cast<size_t>(col)] = w;
}

// ---- menus

TMenuItem* TMenuItem::Add(TMenuItem* item) {
  // Stores the pointer alone; the item's lifetime hangs on the owner given to its constructor.
  Items.push_back(item);
  return item;
}

void TMenuItem::Click() {
  Application->Dispatch([&] {
    if (OnClick) OnClick(this);
  });
}

// The low byte is the key, and the modifiers are flags tested apart. Ctrl with C gives "Ctrl+C", a
// key without a name here gives # and its number, and key 0 gives an empty text whatever the
// modifiers.
std::string ShortCutToText(int shortCut) {
  const int key = shortCut & 0xFF;
  std::string name;
  switch (key) {
    case VK_INSERT: name = "Ins"; break;
    case VK_DELETE: name = "Del"; break;
    case VK_RETURN: name = "Enter"; break;
    case VK_ESCAPE: name = "Esc"; break;
    case VK_BACK: name = "BkSp"; break;
    case VK_F1: name = "F1"; break;
    case VK_F2: name = "F2"; break;
    case VK_F4: name = "F4"; break;
    case VK_F10: name = "F10"; break;
    default:
      if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        name = std::string(1, char(key));
      else if (key != 0)
        name = "#" + std::to_string(key);
  }
  if (name.empty()) return {};
  std::string prefix;
  if (shortCut & scShift) prefix += "Shift+";
  if (shortCut & scCtrl) prefix += "Ctrl+";
  if (shortCut & scAlt) prefix += "Alt+";
  return prefix + name;
}

TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner), Items(new TMenuItem(this)) {}

void TPopupMenu::Popup(int x, int y) { Application->Backend().Popup(*this, x, y); }

// ---- pictures

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  if (!owner_) return;
  for (int y = y1; y < y2; ++y) {
    for (int x = x1; x < x2; ++x) {
      const bool edge = x == x1 || x == x2 - 1 || y == y1 || y == y2 - 1;
      owner_->SetPixel(x, y, edge ? PenColor : BrushColor);
    }
  }
}

TBitmap::TBitmap() { Canvas.owner_ = this; }

TBitmap::TBitmap(const TBitmap& o)
    : Canvas(o.Canvas), width_(o.width_), height_(o.height_), pixels_(o.pixels_) {
  // The copied canvas still points at the other bitmap, so without this line drawing on the copy
  // would change the original.
  Canvas.owner_ = this;
}

TBitmap& TBitmap::operator=(const TBitmap& o) {
  Canvas = o.Canvas;
  Canvas.owner_ = this;
  width_ = o.width_;
  height_ = o.height_;
  pixels_ = o.pixels_;
  return *this;
}

void TBitmap::Resize(int w, int h) {
  w = std::max(0, w);
  h = std::max(0, h);
  std::vector<TColor> p(static_cast<size_t>(w) * static_cast<size_t>(h), clWhite);
  for (int y = 0; y < std::min(h, height_); ++y)
    for (int x = 0; x < std::min(w, width_); ++x) p[size_t(y) * w + x] = Pixel(x, y);
  // Replaced only after the copying, as Pixel reads pixels_ by the old width_ and height_.
  pixels_ = std::move(p);
  width_ = w;
  height_ = h;
}

TColor TBitmap::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return clWhite;
  return pixels_[size_t(y) * width_ + x];
}

void TBitmap::SetPixel(int x, int y, TColor c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[size_t(y) * width_ + x] = c;
}

TColor TBitmap::TransparentColor() const { return Pixel(0, height_ - 1); }

// Copies the list's own size from the top left: a larger bitmap is cut, and beyond a smaller one
// Pixel gives white, which is masked when maskColor is white. Returns the new icon's index.
int TImageList::AddMasked(const TBitmap& bitmap, TColor maskColor) {
  TIcon icon;
  icon.Image.SetWidth(width_);
  icon.Image.SetHeight(height_);
  icon.Mask.assign(size_t(width_) * height_, false);
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const TColor c = bitmap.Pixel(x, y);
      icon.Image.SetPixel(x, y, c);
      icon.Mask[size_t(y) * width_ + x] = c == maskColor;
    }
  }
  images_.push_back(std::move(icon));
  return Count() - 1;
}

void TImageList::GetIcon(int index, TIcon& icon) const {
  if (index < 0 || index >= Count()) throw EListError(index);
  icon = images_[size_t(index)];
}

}  // namespace zq
