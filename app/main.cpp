// Program entry: the application object, the main window FormComport, the
// event loop. The program reads no command line and returns when the main
// window has closed.
#include "app/TApplication.h"
#include "ui/frmcomportbox.h"

int main(int argc, char** argv) {
  vorlix::TApplication application(argc, argv);
  vorlix::TFormComport FormComport(
      [&application](const std::function<void()>& handler) { application.Guard(handler); });
  FormComport.show();
  return application.exec();
}
