// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The program's icon is built into the executable, in every size a desktop asks for.
#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>

#include "platform/qt/QtBackend.h"

namespace zq {
namespace {

TEST(QtIcon, EverySizeIsBuiltIn) {
  const QIcon icon = QtBackend::NamedIcon("zq-vudavu");
  const struct {
    int size;
    QPoint body;  // a point on the yellow calculator
    QPoint corner;
  } rows[] = {{16, {2, 9}, {0, 15}},     {24, {4, 14}, {0, 23}},  {32, {5, 19}, {0, 31}},
              {48, {7, 28}, {0, 47}},    {64, {10, 38}, {0, 63}}, {128, {20, 76}, {0, 127}},
              {256, {40, 152}, {0, 255}}};
  for (const auto& r : rows) {
    // Drawn for the size, not scaled from another.
    EXPECT_TRUE(icon.availableSizes().contains(QSize(r.size, r.size))) << r.size;
    const QImage img = icon.pixmap(r.size).toImage();
    ASSERT_EQ(img.size(), QSize(r.size, r.size)) << r.size;
    const QColor c = img.pixelColor(r.body);
    EXPECT_GT(c.red(), 200) << r.size;
    EXPECT_GT(c.green(), 180) << r.size;
    EXPECT_LT(c.blue(), 80) << r.size;
    EXPECT_EQ(img.pixelColor(r.corner).alpha(), 0) << r.size;  // the corners are see-through
  }
}

}  // namespace
}  // namespace zq
