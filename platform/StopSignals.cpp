// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/StopSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace zq::stopsignals {

namespace {

int g_read = -1;
volatile sig_atomic_t g_write = -1;

void Write(int signal) {
  const int fd = g_write;
  if (fd < 0) return;
  const unsigned char byte = static_cast<unsigned char>(signal);
  // A full pipe already holds a request: the byte may be dropped.
  ssize_t r;
  do {
    r = ::write(fd, &byte, 1);
  } while (r < 0 && errno == EINTR);
}

void OnSignal(int signal) {
  const int saved = errno;
  Write(signal);
  errno = saved;
}

}  // namespace

int Install() {
  if (g_read >= 0) return g_read;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  g_read = fds[0];
  g_write = fds[1];
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int s : {SIGTERM, SIGHUP, SIGINT}) {
    // An ignored hang-up or interrupt was asked for (nohup, a background
    // job): it stays ignored.
    struct sigaction old {};
    if (s != SIGTERM && ::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(s, &sa, nullptr);
  }
  return g_read;
}

int Take() {
  if (g_read < 0) return 0;
  int last = 0;
  unsigned char buf[64];
  for (;;) {
    const ssize_t n = ::read(g_read, buf, sizeof buf);
    if (n > 0) {
      last = buf[n - 1];
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return last;
  }
}

}  // namespace zq::stopsignals
