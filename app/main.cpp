// Program entry: the application object, the main window FormComport, the
// event loop. The program reads no command line and returns when the main
// window has closed.
//
// Qt takes options of its own from the command line it is given (-reverse
// mirrors the window, -qwindowtitle changes its caption, -style ...), so it
// is given the program's name alone: nothing the user types after it has
// any effect. The one option the program adds is -platform, where the
// window's frame depends on it (app/WindowPlatform.h); it is chosen before
// the application object is made, as Qt loads its platform then.
#include <string>

#include "app/TApplication.h"
#include "app/WindowPlatform.h"
#include "ui/ErrorDetail.h"
#include "ui/frmcomportbox.h"

int main(int argc, char** argv) {
  static char fallbackName[] = "vorlix";
  static char platformOption[] = "-platform";
  std::string platform = vorlix::WindowPlatform();
  char* qtArgv[] = {argc > 0 && argv[0] != nullptr ? argv[0] : fallbackName, nullptr, nullptr,
                    nullptr};
  int qtArgc = 1;
  if (!platform.empty()) {
    qtArgv[qtArgc++] = platformOption;
    qtArgv[qtArgc++] = platform.data();
  }
  vorlix::TApplication application(qtArgc, qtArgv);
  application.LoadQtTranslations(QLocale::system());
  application.ErrorDetail = vorlix::ErrorDetailOf;
  vorlix::TFormComport FormComport(
      [&application](const std::function<void()>& handler) { application.Guard(handler); });
  FormComport.show();
  return application.exec();
}
