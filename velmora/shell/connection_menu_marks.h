// The connection menu's check marks and the connected-device code, kept in
// step by every connection procedure and by the reset of a connection.
#pragma once

// Link: 0 none, 1 network, 2 serial line, 3 modem, 4 local drive. Code: the
// generation code of the dialog that connected (558, 563 or 569). Returns
// the last menu-bar result (callers ignore it).
int Set_AttrChecked_Menu1Transfer(int link, int code);
