// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Permission bits mean nothing to root, and CI runs as root: a case about
// permissions runs in a child that is an ordinary user.
#include <functional>
#include <string>

namespace zq::test {

// In a forked child, before anything else: when this process is root, becomes
// the user "nobody" (groups too). Returns false and why when that fails; an
// ordinary user stays who it is.
bool BecomeUnprivileged(std::string& why);

// When this process is root, hands `folder` and everything in it to the user
// that BecomeUnprivileged becomes, so that user can prepare its files.
bool HandToUnprivileged(const std::string& folder, std::string& why);

// Runs `body` in a forked child that owns `folder` and is not root, and fails
// the current test when the body fails, throws, crashes or cannot drop root.
// The body's gtest checks report as usual; what it changes in memory stays in
// the child.
void RunUnprivileged(const std::string& folder, const std::function<void()>& body);

}  // namespace zq::test
