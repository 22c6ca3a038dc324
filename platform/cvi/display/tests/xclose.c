/* Asks a window to close as a window manager does (WM_DELETE_WINDOW), for
   display tests on a bare X server with no window manager; with --wm it asks
   the running window manager instead (_NET_CLOSE_WINDOW), as its close
   button does; with --maximize it asks the window manager to maximise the
   window, as its maximise button does. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char **argv) {
  int viaManager = argc == 3 && strcmp(argv[1], "--wm") == 0;
  int maximise = argc == 3 && strcmp(argv[1], "--maximize") == 0;
  if (argc != 2 && !viaManager && !maximise) {
    fprintf(stderr, "usage: pq_xclose [--wm | --maximize] <window id>\n");
    return 2;
  }
  Display *d = XOpenDisplay(NULL);
  if (!d) return 1;
  Window w = (Window)strtoul(argv[argc - 1], NULL, 0);
  XEvent e = {0};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.format = 32;
  if (maximise) {
    e.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
    e.xclient.data.l[0] = 1; /* add */
    e.xclient.data.l[1] = (long)XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False);
    e.xclient.data.l[2] = (long)XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
    e.xclient.data.l[3] = 2;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  } else if (viaManager) {
    e.xclient.message_type = XInternAtom(d, "_NET_CLOSE_WINDOW", False);
    e.xclient.data.l[0] = CurrentTime;
    e.xclient.data.l[1] = 2; /* a source that is a person's pager or tool */
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  } else {
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
  }
  XSync(d, False);
  XCloseDisplay(d);
  return 0;
}
