#include "link_mode.h"

#include "cvi_rs232.h"

int kommline = 0;
int currentcom = 0;

// The serial port of modes 1 and 2 is opened by the serial link.
static void close_serial_port(void) {
  CloseCom(currentcom);
  currentcom = 0;
}

int setkomm(int mode) {
  kommline = mode;
  if (currentcom != 0) close_serial_port();
  return 0;
}
