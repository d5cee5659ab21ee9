// bare_window: the start-up reference of the Windows benchmark. An empty Qt
// window of the program's size and title ("bare window"), shown at once;
// it quits by itself half a second after it is shown.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("bare window"));
  window.resize(593, 477);
  window.show();
  QTimer::singleShot(500, &app, &QApplication::quit);
  return app.exec();
}
