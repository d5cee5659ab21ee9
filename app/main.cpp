// Program entry: the application object, the main window FormComport, the
// event loop. The program reads no command line and returns when the main
// window has closed.
//
// Qt takes options of its own from the command line it is given (-reverse
// mirrors the window, -qwindowtitle changes its caption, -style ...), so it
// is given the program's name alone: nothing the user types after it has
// any effect.
#include "app/TApplication.h"
#include "ui/ErrorDetail.h"
#include "ui/frmcomportbox.h"

int main(int argc, char** argv) {
  static char fallbackName[] = "vorlix";
  int qtArgc = 1;
  char* qtArgv[] = {argc > 0 && argv[0] != nullptr ? argv[0] : fallbackName, nullptr};
  vorlix::TApplication application(qtArgc, qtArgv);
  application.LoadQtTranslations(QLocale::system());
  application.ErrorDetail = vorlix::ErrorDetailOf;
  vorlix::TFormComport FormComport(
      [&application](const std::function<void()>& handler) { application.Guard(handler); });
  FormComport.show();
  return application.exec();
}
