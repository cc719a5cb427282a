// The "new release" of the update tests: a small program for this machine
// that says it ran and with which arguments. Started without arguments, as
// the program's window mode is, it also shows a window titled with its
// version until the window is closed (at most two minutes), so a test sees
// the new version come up on the display.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

constexpr const char* TITUL = "Drumvesta 0.3.0";

int main(int argc, char** argv) {
  std::printf("nova verzia:");
  for (int i = 1; i < argc; ++i) std::printf(" %s", argv[i]);
  std::printf("\n");
  std::fflush(stdout);
  if (argc > 1) return 0;

  Display* d = ::XOpenDisplay(nullptr);
  if (!d) return 1;
  const Window okno = ::XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 480, 200, 0, 0, WhitePixel(d, DefaultScreen(d)));
  ::XStoreName(d, okno, TITUL);
  const long pid = ::getpid();
  ::XChangeProperty(d, okno, ::XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
  Atom zatvor = ::XInternAtom(d, "WM_DELETE_WINDOW", False);
  ::XSetWMProtocols(d, okno, &zatvor, 1);
  ::XMapWindow(d, okno);
  ::XFlush(d);

  const auto koniec = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (std::chrono::steady_clock::now() < koniec) {
    while (::XPending(d)) {
      XEvent u;
      ::XNextEvent(d, &u);
      if (u.type == ClientMessage && static_cast<Atom>(u.xclient.data.l[0]) == zatvor) {
        ::XCloseDisplay(d);
        return 0;
      }
    }
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    ::poll(&p, 1, 200);
  }
  ::XCloseDisplay(d);
  return 3;
}
