// The program's icon is built into the executable, at both sizes.
#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>

#include "platform/qt/QtBackend.h"

namespace zq {
namespace {

TEST(QtIcon, BothSizesAreBuiltIn) {
  const QIcon icon = QtBackend::ProgramIcon();
  const struct {
    int size;
    QPoint body;  // a point on the yellow calculator
    QPoint corner;
  } rows[] = {{32, {5, 19}, {0, 31}}, {16, {2, 9}, {0, 15}}};
  for (const auto& r : rows) {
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
