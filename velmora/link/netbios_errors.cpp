// The texts of the NetBIOS return codes and of the wrapper's own codes.
#include "netbios_wrapper.h"

namespace {

// The rows hold pointers to string literals, so a text handed out stays valid for the whole run
// and must not be freed or changed.
struct CodeText {
  int code;
  const char *text;
};

// The codes have gaps, so a row's position says nothing about its code; rows are found by value
// and may stand in any order. The wrapper's own codes use numbers between the system's: kNbMemory
// is 4, and 26 to 31 (0x1A to 0x1F) come between 0x19 and 0x21. A code entered twice would show
// only its first text. Some texts repeat, for instance for 0x02 and 0x07 or for 0x45 and 0x50, so
// log the number as well when the exact code matters.
const CodeText kTexts[] = {
    {0x00, "Good return."},
    {0x01, "Illegal buffer length."},
    {0x02, "Illegal buffer address."},
    {0x03, "Illegal command."},
    {kNbMemory, "NBWrap: Memory request failed."},
    {0x05, "Command timed out."},
    {0x06, "Message incomplete, issue another command."},
    {0x07, "Illegal buffer address."},
    {0x08, "Session number out of range."},
    {0x09, "No resource available."},
    {0x0A, "Session closed."},
    {0x0B, "Command cancelled."},
    {0x0C, "Session open rejected."},
    {0x0D, "Duplicate name."},
    {0x0E, "Name table full."},
    {0x0F, "No deletions, name has active sessions."},
    {0x10, "Name not found."},
    {0x11, "Local session table full."},
    {0x12, "Remote session table full (session open rejected)."},
    {0x13, "Illegal name number."},
    {0x14, "No callname."},
    {0x15, "Cannot put * in NCB_NAME."},
    {0x16, "Name in use on remote adapter."},
    {0x17, "Name deleted."},
    {0x18, "Session ended abnormally."},
    {0x19, "Name conflict detected."},
    {kNbNotInstalled, "NBWrap: NetBios driver not installed at all."},
    {kNbAdapterTooBig, "NBWrap: Adapter number too big (change MAX_ADAPTERS compile cons)."},
    {kNbIntegrity, "NBWrap: Integrity error."},
    {kNbFewerSessions, "NBWrap: Less sessions assigned."},
    {kNbFewerCommands, "NBWrap: Less commands (NCBs) assigned."},
    {kNbFewerNames, "NBWrap: Less names assigned."},
    {0x21, "Interface busy, IRET before retrying."},
    {0x22, "Too many commands outstanding, retry later."},
    {0x23, "The LANA number is invalid."},
    {0x24, "Command completed while cancel occurring."},
    {0x25, "Reserved name specified."},
    {0x26, "Command not valid to cancel."},
    {0x30, "Name defined by another local process."},
    {0x33, "Multiple requests for the same session."},
    {0x34, "Environment undefined. RESET required."},
    {0x35, "Required operating system resources exhausted."},
    {0x36, "Maximum number of applications exceeded."},
    {0x37, "No service access points available for NetBIOS."},
    {0x38, "Requested resources are not available."},
    {0x39, "Invalid NCB address or length."},
    {0x3A, "Reset may not be issued from a post routine."},
    {0x3B, "Invalid NCB DDID."},
    {0x3C, "Lock of user area failed."},
    {0x3F, "NetBIOS not loaded."},
    {0x40, "System error."},
    {0x41, "Hot carrier from a remote adapter detected."},
    {0x42, "Hot carrier from this adapter detected."},
    {0x43, "No carrier detected."},
    {0x44, "Unusual network condition."},
    {0x45, "Adapter malfunction."},
    {0x4E, "Status bit 12, 14 or 15 set for longer than one minute."},
    {0x4F, "One or more of status bits 8 to 11 set."},
    {0x50, "Adapter malfunction."},
    {0xF6, "Unexpected error on command completion."},
    {0xF7, "Error on implicit adapter initialisation."},
    {0xF8, "Error on implicit adapter open."},
    {0xF9, "Adapter support software internal error."},
    {0xFA, "Adapter check."},
    {0xFB, "NetBIOS program not loaded."},
    {0xFC, "Adapter open failed."},
    {0xFD, "Unexpected adapter close."},
    {0xFE, "NetBIOS not operational."},
    {0xFF, "Asynchronous command is not yet finished."},
};

}  // namespace

// Takes an int rather than an NBCode, so a value outside 0 to 255 is not cut down to some other
// code and ends at the fallback text. The result is never null and can go straight into a message.
const char *NBGetErrText(int code) {
  // Code 28 (0x1C) matches the kNbIntegrity row; 0x20 has no row and falls through.
  for (const CodeText &row : kTexts)
    if (row.code == code) return row.text;
  return "Error message is not known for the error code!!!";
}
