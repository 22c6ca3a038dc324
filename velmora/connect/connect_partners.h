// Services of the recorder dialogs beside the connection dialogs that the
// Transfer menu and the baud-rate popup open: the modem-string popup, the
// TCP/IP settings popup and the restart offer. The program registers them at
// start-up; until then each answers with the not-available message (the
// restart offer with nothing), so no item pretends to have worked.
#pragma once

struct ConnectPartners {
  int (*open_modem_strings)(void);                       // Transfer item 587
  int (*start_TCP_panel)(void);                          // Transfer item 589
  int (*ask_for_reboot_corvan)(const char *deviceAddress);  // after a new baud rate
};

void ConnectPartners_Register(const ConnectPartners &partners);
const ConnectPartners &ConnectPartners_Get(void);
