// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The desktop program: the calculator in a Qt window.
#include <QApplication>
#include <QClipboard>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>

#include "app/ProgramSession.h"
#include "platform/qt/QtBackend.h"
#include "platform/qt/QtBus.h"
#include "platform/qt/QtFonts.h"

int main(int argc, char** argv) {
  zq::qt::FontPrefetch fonts;  // first: the fonts are read while everything else starts
  QApplication qapp(argc, argv);
  fonts.ApplicationReady();
  const zq::qt::BusPrefetch bus;  // before the tape is read
  QApplication::setApplicationName(QStringLiteral("zq-vudavu"));
  // The desktop finds the icon and the launcher entry under this name.
  QGuiApplication::setDesktopFileName(QStringLiteral("zq-vudavu"));
  QApplication::setWindowIcon(
      zq::QtBackend::NamedIcon("zq-vudavu", zq::QtBackend::kWindowIconSize));
  // The buttons of the message boxes speak the desktop's language.
  QTranslator qtText;
  if (qtText.load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(&qtText);

  zq::QtBackend backend;
  zq::ProgramSession program(backend, {}, {.claimInstance = true, .catchStopSignals = true});
  program.Start();  // returns once the window has closed
  // The files are durable by now, and the system takes back the rest at
  // once; only a clipboard this program holds needs Qt's hand-over.
  if (!QGuiApplication::clipboard()->ownsClipboard()) {
    std::fflush(nullptr);
    std::_Exit(program.ExitStatus());
  }
  program.End();
  const int code = program.ExitStatus();
  fonts.Join();  // before Qt's font database goes with the application
  return code;
}
