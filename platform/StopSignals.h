// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The signals that ask a program to end (SIGTERM at logout and shutdown,
// SIGHUP when its terminal goes, SIGINT from Ctrl+C), turned into input for
// the event loop. The handler only writes a byte to a pipe: the program
// ends through its own close path, never from inside a signal handler.
namespace zq::stopsignals {

// Installs the handlers once; returns the pipe's read end (non-blocking),
// or -1 when no pipe could be made (the signals then keep their defaults).
// SIGHUP and SIGINT that the program was started with ignored stay ignored.
int Install();
// Empties the pipe; the last signal that arrived, or 0 when none did.
int Take();

}  // namespace zq::stopsignals
