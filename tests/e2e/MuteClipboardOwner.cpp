// vorlix_e2e_mute_owner: a clipboard owner that never answers. It takes the
// CLIPBOARD and PRIMARY selections of the display in $DISPLAY, prints
// "OWNER" once it holds both, and then swallows every event, above all each
// SelectionRequest, without a reply: a program that pastes from it waits
// for an answer that never comes. It runs until killed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "vorlix_e2e_mute_owner: cannot open the display\n");
    return 1;
  }
  const Window window =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  const Atom selections[] = {XInternAtom(display, "CLIPBOARD", False), XA_PRIMARY};
  for (const Atom selection : selections) {
    XSetSelectionOwner(display, selection, window, CurrentTime);
    if (XGetSelectionOwner(display, selection) != window) {
      std::fprintf(stderr, "vorlix_e2e_mute_owner: the selection was not taken\n");
      return 1;
    }
  }
  std::printf("OWNER\n");
  std::fflush(stdout);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);  // a SelectionRequest goes unanswered
  }
}
