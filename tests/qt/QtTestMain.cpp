// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// One QApplication for all the tests, on the offscreen platform unless
// another is asked for, with a desktop-sized screen at 96 dpi.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>

int main(int argc, char** argv) {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  QString config;
  if (platform.isEmpty() || platform == "offscreen") {
    config = QDir::tempPath() + QStringLiteral("/zq-qt-tests-%1.json").arg(getpid());
    QFile f(config);
    if (f.open(QIODevice::WriteOnly)) {
      f.write(R"({"screens": [{"name": "zq", "x": 0, "y": 0, "width": 1920, "height": 1080,
                               "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
      f.close();
      qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    }
  }
  int rc = 0;
  {
    QApplication app(argc, argv);
    if (!config.isEmpty()) QFile::remove(config);
    ::testing::InitGoogleTest(&argc, argv);
    rc = RUN_ALL_TESTS();
  }
  return rc;
}
