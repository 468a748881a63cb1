// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/qt/QtBus.h"

#include <QDBusConnection>

namespace zq::qt {

BusPrefetch::BusPrefetch() : connect_([] { QDBusConnection::sessionBus(); }) {}

BusPrefetch::~BusPrefetch() {
  if (connect_.joinable()) connect_.join();
}

}  // namespace zq::qt
