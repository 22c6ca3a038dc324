// Dotted IPv4 addresses as the connection dialogs, the station editor, the
// device search and the recorder's TCP/IP settings type and store them.
#pragma once

// 0 when the text is four numbers 0..255 joined by single dots, not all of
// them 0, with nothing before, between or after them; 1 otherwise.
int IP_Address_FormatCheck(const char *address);

// 1 when the TCP/IP settings popup may store the text, else 0. It follows the
// same rule as IP_Address_FormatCheck, so a text refused there is refused
// here too.
int check_correct_ip(const char *text);

// The recorder's "protocol.ini" keeps addresses with blanks between the
// numbers: direction 0 turns every "." into a blank, 1 every blank into a
// ".". In place; returns 0.
int remove_points(char *text, int direction);
