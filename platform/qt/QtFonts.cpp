// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/qt/QtFonts.h"

#include <QFontDatabase>
#include <QStringList>

#ifdef ZQ_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace zq::qt {

FontPrefetch::FontPrefetch()
    : reader_([this] {
#ifdef ZQ_HAVE_FONTCONFIG
        FcInit();  // Qt finds it read
#endif
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return next_ != Next::Wait; });
        if (next_ != Next::Families) return;
        lock.unlock();
        // The font database is safe to use from any thread.
        QFontDatabase::families();
      }) {
}

FontPrefetch::~FontPrefetch() { Join(); }

void FontPrefetch::ApplicationReady() {
  {
    const std::lock_guard lock(mutex_);
    if (next_ == Next::Wait) next_ = Next::Families;
  }
  changed_.notify_one();
}

void FontPrefetch::Join() {
  {
    const std::lock_guard lock(mutex_);
    if (next_ == Next::Wait) next_ = Next::Stop;
  }
  changed_.notify_one();
  if (reader_.joinable()) reader_.join();
}

}  // namespace zq::qt
