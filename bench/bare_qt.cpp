// The yardstick for start-up: the least a Qt Widgets program does to show a
// window of the calculator's size.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("bare-qt"));
  // The calculator's client area at its first start.
  window.resize(159, 192);
  window.show();
  return app.exec();
}
