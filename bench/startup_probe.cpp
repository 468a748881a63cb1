// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Starts a program and waits for its top-level window with the given title
// to be mapped, then prints: milliseconds from the start until then, the
// program's resident memory at that moment and again after SETTLE_MS (kB),
// and the milliseconds from a SIGTERM until the process is gone (-1 without
// --close). --keys types the text into the window (xdotool) once it is
// mapped, before the settle time. Without --close the program is killed
// afterwards; its files do not matter then.
//
//   startup_probe [--keys TEXT] [--close] TITLE SETTLE_MS PROGRAM [ARGS...]
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

extern char** environ;

namespace {

constexpr double kTimeoutMs = 30000;

double NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

long RssKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

std::string WindowTitle(Display* d, Window w) {
  // Qt sets both; the UTF-8 one first, as window managers read it.
  const Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after,
                         &data) == Success &&
      data != nullptr && type == utf8) {
    title.assign(reinterpret_cast<char*>(data), count);
  }
  if (data != nullptr) XFree(data);
  if (title.empty()) {
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name != nullptr) title = name;
    if (name != nullptr) XFree(name);
  }
  return title;
}

bool Mapped(Display* d, Window w) {
  XWindowAttributes a;
  return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

// A window that vanished between its event and our question is no error.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

void Stop(pid_t pid) {
  kill(pid, SIGTERM);
  for (int i = 0; i < 300; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// SIGTERM until the process is reaped, in ms.
double CloseMs(pid_t pid) {
  const double at = NowMs();
  kill(pid, SIGTERM);
  while (NowMs() - at < kTimeoutMs) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return NowMs() - at;
    usleep(100);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

bool TypeInto(Window w, const std::string& keys) {
  const std::string id = std::to_string(w);
  const char* args[] = {"xdotool", "windowfocus", "--sync",     id.c_str(), "type",
                        "--delay", "1",           keys.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, const_cast<char**>(args), environ) != 0)
    return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string keys;
  bool close = false;
  while (argc > 1 && argv[1][0] == '-' && argv[1][1] == '-') {
    if (std::strcmp(argv[1], "--keys") == 0 && argc > 2) {
      keys = argv[2];
      argc -= 2;
      argv += 2;
    } else if (std::strcmp(argv[1], "--close") == 0) {
      close = true;
      argc -= 1;
      argv += 1;
    } else {
      break;
    }
  }
  if (argc < 4) {
    std::fprintf(
        stderr, "usage: startup_probe [--keys TEXT] [--close] TITLE SETTLE_MS PROGRAM [ARGS...]\n");
    return 2;
  }
  const std::string title = argv[1];
  const int settleMs = std::atoi(argv[2]);

  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) {
    std::fprintf(stderr, "startup_probe: cannot open display %s\n", XDisplayName(nullptr));
    return 1;
  }
  XSetErrorHandler(IgnoreErrors);
  const Window root = DefaultRootWindow(d);
  // Listening before the program exists: its map cannot slip past.
  XSelectInput(d, root, SubstructureNotifyMask);
  XSync(d, False);

  pid_t pid = 0;
  const double start = NowMs();
  if (posix_spawn(&pid, argv[3], nullptr, nullptr, argv + 3, environ) != 0) {
    std::fprintf(stderr, "startup_probe: cannot start %s: %s\n", argv[3], std::strerror(errno));
    return 1;
  }

  // Mapped windows without the title yet; their title may follow.
  std::set<Window> watched;
  double mappedAt = -1;
  Window shown = None;
  while (mappedAt < 0) {
    while (mappedAt < 0 && XPending(d) > 0) {
      XEvent e;
      XNextEvent(d, &e);
      Window w = None;
      if (e.type == MapNotify && !e.xmap.override_redirect) {
        w = e.xmap.window;
        if (WindowTitle(d, w) != title) {
          watched.insert(w);
          XSelectInput(d, w, PropertyChangeMask);
          XSync(d, False);
          w = None;
        }
      } else if (e.type == PropertyNotify && watched.count(e.xproperty.window) != 0) {
        if (WindowTitle(d, e.xproperty.window) == title && Mapped(d, e.xproperty.window)) {
          w = e.xproperty.window;
        }
      }
      if (w != None) {
        mappedAt = NowMs();
        shown = w;
      }
    }
    if (mappedAt >= 0) break;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      std::fprintf(stderr, "startup_probe: %s ended before its window appeared\n", argv[3]);
      return 1;
    }
    if (NowMs() - start > kTimeoutMs) {
      std::fprintf(stderr, "startup_probe: no window \"%s\" within %.0f s\n", title.c_str(),
                   kTimeoutMs / 1000);
      Stop(pid);
      return 1;
    }
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    poll(&p, 1, 5);
  }
  const long rssAtMap = RssKb(pid);
  if (!keys.empty() && !TypeInto(shown, keys)) {
    std::fprintf(stderr, "startup_probe: xdotool could not type into the window\n");
    Stop(pid);
    return 1;
  }
  if (settleMs > 0) usleep(static_cast<useconds_t>(settleMs) * 1000);
  const long rssSettled = RssKb(pid);
  double closeMs = -1;
  if (close)
    closeMs = CloseMs(pid);
  else
    Stop(pid);
  XCloseDisplay(d);
  std::printf("%.1f %ld %ld %.1f\n", mappedAt - start, rssAtMap, rssSettled, closeMs);
  return 0;
}
