/*
 * Finds recorders by sending a device-name query over UDP to a broadcast address and gathering the
 * answers, and tests a single address with a shorter query of the same kind. The search makes
 * several passes, keeps one entry per sender address in a block sorted by name, and passes each
 * new device on at once, either to the search dialog's table or to the station editor, which may
 * ask the user. The block goes to the caller, who then owns it, or is freed when no result pointer
 * was given. The test reports a status code and its text.
 */
#include "device_search.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cvi_table.h"
#include "cvi_userint.h"
#include "shell/messages.h"
#include "station_editor.h"
#include "stations/station_list.h"
#include "udp_transport.h"

const char kDeviceSearchQuery[] =
    "<?xml version=\"1.0\"?>\n\n<command_set>\n  <description>Get name of device for network poll</description>\n"
    "  <command type=\"get_device_name\">\n    <description>Get device name</description>\n  </command>\n"
    "</command_set>";
const char kDeviceTestQuery[] = "<command_set><command type=\"get_device_name\"></command></command_set>";

// The search dialog's result table, where a search without the editor flag
// lists what it finds.
int g_SearchResultPanel = 0;
// The row insertion refuses a panel of 0, so a search started before these are set still collects
// devices but lists none.
int g_SearchResultTable = 0;

// A pass ends at the first 500 ms without a reply, or once its window of 5 seconds is over.
enum { kSearchPasses = 3, kReceiveTimeoutMs = 500, kWindowSeconds = 5 };

// A steady clock keeps the window independent of changes to the system time. Whole seconds are
// compared, so a window of 5 really lasts between 4 and 5 seconds.
static long now_seconds(void) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

int IP_Addressen_Eintragen(int panel, int table, const FoundDevice *device) {
  if (panel <= 0 || !device) return -1;
  // Table rows count from 1, Index from 0. A device sorted to position 1 is inserted as row 2 and
  // pushes the later rows down, which keeps the table in the block's order.
  int row = device->Index + 1;
  InsertTableRows(panel, table, row, 1, VAL_CELL_STRING);
  char cell[32];
  std::snprintf(cell, sizeof cell, " %s", device->Name);
  SetTableCellVal(panel, table, MakePoint(1, row), cell);
  std::snprintf(cell, sizeof cell, " %s", device->Address);
  SetTableCellVal(panel, table, MakePoint(2, row), cell);
  // All cells are set to white first, so that the highlight of the previous find disappears; the
  // other way round would wipe the new one.
  SetTableCellRangeAttribute(panel, table, MakeRect(1, 1, VAL_TO_EDGE, VAL_TO_EDGE), ATTR_TEXT_BGCOLOR, kCellWhite);
  SetTableSelection(panel, table, MakeRect(row, 1, 1, VAL_TO_EDGE));
  SetTableCellRangeAttribute(panel, table, MakeRect(row, 1, 1, VAL_TO_EDGE), ATTR_TEXT_BGCOLOR, kCellSelected);
  return 0;
}

// Text of the question about a station found again: what would change.
static std::string update_question(const FoundDevice &stored, const FoundDevice &found) {
  // The name as a serial number stores it.
  std::string cutName = std::string(found.Name).substr(0, sizeof(StationRecord::SerialNumber) - 1);
  std::string text = std::string(LRST(50.015f)) + ": " + stored.Name;
  // Comparing the shortened name avoids announcing a change when the stored name differs just by
  // having been cut to the field's length.
  if (cutName != stored.Name) text += " => " + cutName;
  text += "\n\n" + std::string(LRST(50.017f)) + ": " + stored.Address;
  if (std::strcmp(stored.Address, found.Address) != 0) text += std::string(" => ") + found.Address;
  return text;
}

// Hands a new device to the station editor; true when the user was asked.
static bool merge_into_editor(const FoundDevice &found) {
  int row = EditStations_CheckFoundInTable(&found);
  // -1 means that the station is not in the table yet and is added without a question; other
  // negative results leave the table alone.
  if (row == -1) {
    EditStations_InsertFoundInTable(&found);
    return false;
  }
  if (row < 0) return false;
  FoundDevice stored;
  EditStations_GetFromTable(&stored, row);
  std::string question = update_question(stored, found);
  // The labels are copied because LRST answers from one lookup buffer, which the next lookup
  // overwrites.
  std::string update = LRST(50.014f), insert = LRST(50.012f), skip = LRST(50.011f);
  int answer = GenericMessagePopup(LRST(47.010f), question.c_str(), update.c_str(), insert.c_str(), skip.c_str(),
                                   nullptr, 0, 0, VAL_GENERIC_POPUP_BTN1, VAL_GENERIC_POPUP_BTN3);
  if (answer == VAL_GENERIC_POPUP_BTN1)
    EditStations_SetInTable(&found, row);
  else if (answer == VAL_GENERIC_POPUP_BTN2)
    EditStations_InsertFoundInTable(&found);
  // Also true when the user skipped the device: the caller restarts its window for the time the
  // question was open, whatever the answer.
  return true;
}

// A recorder may answer in each pass, so the sender's address, not the name, decides whether it is
// new.
static bool known_address(const FoundDevice *block, int count, const char *address) {
  for (int i = 0; i < count; i++)
    if (std::strcmp(block[i].Address, address) == 0) return true;
  return false;
}

int IP_Addresse_Suchen(const char *broadcast, int *count, FoundDevice **result, int editorFlag) {
  auto *block = static_cast<FoundDevice *>(std::calloc(kSearchSlots, sizeof(FoundDevice)));
  int found = 0;
  if (block) {
    // Marks the unused slots, since a zeroed Index would look like the first device.
    for (int i = 0; i < kSearchSlots; i++) block[i].Index = -1;
    win::SOCKET s = 0;
    if (UDPOpen(0, &s) == 0) {
      for (int pass = 0; pass < kSearchPasses && found < kSearchSlots; pass++) {
        // A failed send skips the wait, as no answer can be expected, and leaves the remaining
        // passes to try again.
        if (UDPWrite(s, kDeviceSearchQuery, sizeof kDeviceSearchQuery, broadcast, kSearchPort) != 0) continue;
        long start = now_seconds();
        while (found < kSearchSlots && now_seconds() - start < kWindowSeconds) {
          // Cleared for each reply, so that a short reply never reads the rest of a longer one.
          char reply[kSearchReplySize + 1] = {};
          char sender[16];
          int port = 0;
          if (UDPReadSearch(s, reply, kSearchReplySize, kReceiveTimeoutMs, sender, &port) != 0) break;
          if (!known_address(block, found, sender)) {
            FoundDevice &slot = block[found];
            slot.Index = found;
            std::snprintf(slot.Address, sizeof slot.Address, "%s", sender);
            SearchReply_Name(reply, kSearchReplySize, slot.Name);
            found++;
            // From here on, slot names a position and may refer to another device. Equal names
            // stay in the order they had.
            std::stable_sort(block, block + found,
                             [](const FoundDevice &a, const FoundDevice &b) { return std::strcmp(a.Name, b.Name) < 0; });
            FoundDevice *entry = block;
            // The new device is recognised by its provisional Index found - 1, which is higher
            // than those given to earlier ones. With B and D present, a new C carries 2, is found
            // at position 1 and gets Index 1.
            for (int i = 0; i < found; i++)
              if (block[i].Index == found - 1) {
                block[i].Index = i;
                entry = &block[i];
                break;
              }
            if (!editorFlag)
              IP_Addressen_Eintragen(g_SearchResultPanel, g_SearchResultTable, entry);
            else if (merge_into_editor(*entry))
              start = now_seconds();  // the user's time does not count
          }
          ProcessSystemEvents();
        }
      }
      UDPClose(s);
    }
  }
  // Also reached when the block could not be allocated or the socket not opened; the return value
  // is 0 in these cases too.
  if (found == 0) {
    Beep();
    std::string title = LRST(47.168f);  // one lookup buffer: the title is copied first
    MessagePopup(title.c_str(), LRST(47.169f));
  }
  if (count) *count = found;
  if (result)
    *result = block;
  else
    std::free(block);
  return 0;
}

int IP_Addresse_Testen(const char *address, int attempts, int timeoutMs, char *errorText) {
  win::SOCKET s = 0;
  int result = UDPOpen(0, &s);
  if (result == 0) {
    // The result if no attempt gets an answer, or if attempts is 0 or less.
    result = win::WSAETIMEDOUT;
    for (int attempt = 0; attempt < attempts; attempt++) {
      int code = UDPWrite(s, kDeviceTestQuery, sizeof kDeviceTestQuery, address, kSearchPort);
      if (code != 0) {
        result = code;
        break;
      }
      char reply[kSearchReplySize + 1];
      char sender[16];
      int port = 0;
      code = UDPReadSearch(s, reply, kSearchReplySize, timeoutMs, sender, &port);
      // A timeout leaves result as it is: a wrong sender followed by timeouts still ends as
      // WSAEHOSTDOWN.
      if (code == win::WSAETIMEDOUT) continue;
      if (code != 0) {
        result = code;
        break;
      }
      // Just the sender's address is compared, as text; the reply's content is not looked at.
      if (std::strcmp(sender, address ? address : "") == 0) {
        result = 0;
        break;
      }
      result = win::WSAEHOSTDOWN;
    }
    UDPClose(s);
  }
  // Written on success as well. The caller's buffer must hold the longest text of UDPErrorString,
  // since no size is passed.
  if (errorText) std::strcpy(errorText, UDPErrorString(result));
  return result;
}
