// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/qt/QtX11.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QWidget>

#ifdef ZQ_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#endif

namespace zq::qt {

#ifdef ZQ_HAVE_XCB
namespace {

// Asks the X server itself about a window's frame, its maximised state and the keyboard focus,
// over the connection Qt already holds. The public functions fetch that connection first and do
// nothing when it is null, as where Qt does not run on xcb. Window properties are read through one
// helper that checks their type and format, with atoms looked up once and shared. The frame watch
// listens to Qt's native events and posts its callback to the event loop. Built without
// ZQ_HAVE_XCB, the same functions just give their "no display" answers.
xcb_connection_t* Connection() {
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

// xcb allocates its replies with malloc, so they must go back through free, not delete.
struct FreeReply {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// The 0 asks the server to create the name if it is new, so XCB_ATOM_NONE here means the request
// failed.
xcb_atom_t Atom(xcb_connection_t* c, const char* name, size_t length) {
  Reply<xcb_intern_atom_reply_t> r(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(length), name), nullptr));
  return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Interned once: the program talks to one display for its whole run.
struct Atoms {
  xcb_atom_t frameExtents, wmState, maxVert, maxHorz;
};
// The connection matters on the first call only; later calls get the same atoms whatever they
// pass.
const Atoms* AtomsOf(xcb_connection_t* c) {
  static const Atoms atoms = [c] {
    auto atom = [c](const char* n) { return Atom(c, n, std::char_traits<char>::length(n)); };
    return Atoms{atom("_NET_FRAME_EXTENTS"), atom("_NET_WM_STATE"),
                 atom("_NET_WM_STATE_MAXIMIZED_VERT"), atom("_NET_WM_STATE_MAXIMIZED_HORZ")};
  }();
  return &atoms;
}

// Length is asked in 32-bit units. A property the window lacks comes back with type none, so the
// type check turns it into null as well.
Reply<xcb_get_property_reply_t> Property(xcb_connection_t* c, const QWidget& w, xcb_atom_t name,
                                         xcb_atom_t type, uint32_t longs) {
  if (name == xcb_atom_t(XCB_ATOM_NONE)) return nullptr;
  const auto id = static_cast<xcb_window_t>(w.winId());
  Reply<xcb_get_property_reply_t> r(
      xcb_get_property_reply(c, xcb_get_property(c, 0, id, name, type, 0, longs), nullptr));
  if (!r || r->format != 32 || r->type != type) return nullptr;
  return r;
}

}  // namespace

bool X11FrameExtents(const QWidget& window, X11Frame& frame) {
  xcb_connection_t* c = Connection();
  // winId() would create a native window for a widget that has none; a mere question stops before
  // that.
  if (!c || !window.testAttribute(Qt::WA_WState_Created)) return false;
  auto r = Property(c, window, AtomsOf(c)->frameExtents, XCB_ATOM_CARDINAL, 4);
  // Four 32-bit values make 16 bytes; with fewer, the loop below would read past the reply.
  if (!r || xcb_get_property_value_length(r.get()) < 16) return false;
  const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
  // Left, right, top, bottom; a frame beyond this is no frame but nonsense.
  for (int i = 0; i < 4; ++i) {
    if (v[i] > 1000) return false;
  }
  // The middle two change places: 5, 6, 30, 7 becomes left 5, top 30, right 6, bottom 7.
  frame = {int(v[0]), int(v[2]), int(v[1]), int(v[3])};
  return true;
}

int X11Maximized(const QWidget& window) {
  xcb_connection_t* c = Connection();
  if (!c || !window.testAttribute(Qt::WA_WState_Created)) return -1;
  const Atoms* a = AtomsOf(c);
  auto r = Property(c, window, a->wmState, XCB_ATOM_ATOM, 64);
  // With a display but no readable state the answer is "not maximised", not "unknown".
  if (!r) return 0;
  const int n = xcb_get_property_value_length(r.get()) / 4;
  const auto* v = static_cast<const xcb_atom_t*>(xcb_get_property_value(r.get()));
  bool vert = false, horz = false;
  for (int i = 0; i < n; ++i) {
    vert = vert || v[i] == a->maxVert;
    horz = horz || v[i] == a->maxHorz;
  }
  // A window stretched in one direction only does not count.
  return vert && horz ? 1 : 0;
}

class X11FrameWatch::Filter : public QAbstractNativeEventFilter {
 public:
  explicit Filter(std::function<void(unsigned long)> changed) : changed_(std::move(changed)) {}
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* e = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks an event sent by another client, so it is masked off.
    if ((e->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
    const auto* p = static_cast<const xcb_property_notify_event_t*>(message);
    xcb_connection_t* c = Connection();
    if (!c || p->atom != AtomsOf(c)->frameExtents) return false;
    // Queued: Qt handles the event first and so knows the new frame too.
    const unsigned long window = p->window;
    // The callback is copied into the queued call, which may run after this filter is deleted.
    QMetaObject::invokeMethod(
        qApp, [changed = changed_, window] { changed(window); }, Qt::QueuedConnection);
    return false;
  }

 private:
  std::function<void(unsigned long)> changed_;
};

X11FrameWatch::X11FrameWatch(std::function<void(unsigned long)> changed) {
  if (!Connection()) return;
  filter_ = new Filter(std::move(changed));
  qApp->installNativeEventFilter(filter_);
}

X11FrameWatch::~X11FrameWatch() {
  if (!filter_) return;
  // The application may be gone before the watch; while it lives, the filter must be taken out
  // before it is deleted.
  if (qApp) qApp->removeNativeEventFilter(filter_);
  delete filter_;
}

bool X11TakeUnownedKeyboard(const QWidget& window) {
  xcb_connection_t* c = Connection();
  if (!c || !window.isVisible()) return false;
  // A round trip: what was asked before, such as unmapping a box, is done.
  Reply<xcb_get_input_focus_reply_t> r(
      xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  if (!r) return false;
  bool unowned = r->focus == XCB_NONE || r->focus == XCB_INPUT_FOCUS_POINTER_ROOT;
  // Each screen has its own root window, and the focus may rest on any of them.
  for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it))
    unowned = unowned || r->focus == it.data->root;
  if (!unowned) return false;
  // The current time: the focus went to the root later than any event the
  // program has seen, and an older time would be refused.
  xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(window.winId()),
                      XCB_CURRENT_TIME);
  // Sends the request now instead of leaving it in the buffer. True means it was sent, not that
  // the server granted it.
  xcb_flush(c);
  return true;
}

#else

bool X11FrameExtents(const QWidget&, X11Frame&) { return false; }
bool X11TakeUnownedKeyboard(const QWidget&) { return false; }
int X11Maximized(const QWidget&) { return -1; }
class X11FrameWatch::Filter {};
X11FrameWatch::X11FrameWatch(std::function<void(unsigned long)>) {}
X11FrameWatch::~X11FrameWatch() = default;

#endif

}  // namespace zq::qt
