/*
 * Keeps the typed characters in a record beside the control and swaps each accepted key for the
 * mask before the control inserts it. PasswordCtrl_Install hangs the record on the control's
 * chain, the panel's chain and the panel's callback data; the functions that take only a panel
 * find it again through data_of. A panel therefore carries one such field. The record lives until
 * PasswordCtrl_Remove, called directly or by the panel's discard event.
 */
#include "password_control.h"

#include <cstring>

#include "cvi_toolbox.h"
#include "cvi_userint.h"

namespace {

const char kChainName[] = "Password Control";

PasswordCtrlData *data_of(int panel) {
  void *data = nullptr;
  if (GetPanelAttribute(panel, ATTR_CALLBACK_DATA, &data) < 0) return nullptr;
  PasswordCtrlData *record = static_cast<PasswordCtrlData *>(data);
  // The panel's callback data is only ours while the chain carries it.
  void *chained = nullptr;
  if (!record || GetChainedPanelCallbackData(panel, kChainName, &chained) < 0 || chained != record) return nullptr;
  return record;
}

int panel_discard(int panel, int event, void *, int, int) {
  if (event == EVENT_DISCARD) PasswordCtrl_Remove(panel);
  return 0;
}

}  // namespace

int PasswordCtrl_Install(int panel, int control) {
  PasswordCtrlData *data = new PasswordCtrlData{};
  data->panel = panel;
  data->control = control;
  data->maxLength = kPasswordDefaultLength;
  data->mask = '*';
  int status = ChainCtrlCallback(panel, control, PasswordCtrl_Callback, data, kChainName);
  if (status < 0) {
    delete data;
    return status;
  }
  ChainPanelCallback(panel, panel_discard, data, kChainName);
  SetPanelAttribute(panel, ATTR_CALLBACK_DATA, static_cast<void *>(data));
  SetCtrlVal(panel, control, "");
  return 0;
}

int PasswordCtrl_SetMaxLength(int panel, int maxLength) {
  PasswordCtrlData *data = data_of(panel);
  // The upper bound leaves the last byte of typed for the terminating zero.
  if (!data || maxLength < 1 || maxLength > kPasswordMaxLength) return -1;
  data->maxLength = maxLength;
  return 0;
}

int PasswordCtrl_Remove(int panel) {
  PasswordCtrlData *data = data_of(panel);
  if (!data) return 0;
  UnchainCtrlCallback(panel, data->control, kChainName);
  UnchainPanelCallback(panel, kChainName);
  // With the pointer cleared, a second call finds no record and returns 0, so removing the masking
  // before discarding the panel does not free it twice.
  SetPanelAttribute(panel, ATTR_CALLBACK_DATA, static_cast<void *>(nullptr));
  std::memset(data->typed, 0, sizeof data->typed);
  delete data;
  return 0;
}

int GetPWDAttribute(int panel, int attribute, char *out) {
  PasswordCtrlData *data = data_of(panel);
  if (attribute == 0 && out) std::strcpy(out, data ? data->typed : "");
  return 0;
}

int SetPWDAttribute(int panel, int attribute) {
  PasswordCtrlData *data = data_of(panel);
  if (attribute == 0 && data) std::memset(data->typed, 0, sizeof data->typed);
  return 0;
}

int PasswordCtrl_Callback(int panel, int control, int event, void *callbackData, int eventData1, int eventData2) {
  PasswordCtrlData *data = static_cast<PasswordCtrlData *>(callbackData);
  if (!data) return 0;
  int start = 0, length = 0, textLength = 0;
  GetCtrlAttribute(panel, control, ATTR_TEXT_SELECTION_START, &start);
  GetCtrlAttribute(panel, control, ATTR_TEXT_SELECTION_LENGTH, &length);
  GetCtrlAttribute(panel, control, ATTR_STRING_TEXT_LENGTH, &textLength);
  // Five characters with five selected count as whole; an empty field does not, as its selection
  // is also 0 long.
  bool whole = textLength > 0 && length == textLength;
  if (start != textLength && !whole) {
    // The typed text mirrors the field only with the cursor at its end.
    SetCtrlAttribute(panel, control, ATTR_TEXT_SELECTION_START, textLength);
    SetCtrlAttribute(panel, control, ATTR_TEXT_SELECTION_LENGTH, 0);
    start = textLength;
  }
  switch (event) {
    case EVENT_LEFT_CLICK:
    case EVENT_LEFT_DOUBLE_CLICK:
      SetActivePanel(panel);
      SetActiveCtrl(panel, control);
      return 1;
    case EVENT_KEYPRESS: break;
    default: return 0;
  }
  int key = eventData1;
  if (key & VAL_UNDERLINE_MODIFIER) return 1;
  int ascii = key & VAL_ASCII_KEY_MASK;
  // Only plain printable codes count as text: no virtual key, no menu shortcut, no control code
  // and no 0x7F.
  bool character = (key & (VAL_VKEY_MASK | VAL_MENUKEY_MODIFIER)) == 0 && ascii >= 0x20 && ascii != 0x7F;
  if (character) {
    // A whole selection is about to be replaced, so its length does not count. With a maximum of
    // 8, a ninth character at position 8 beeps, but the same key over eight selected characters is
    // accepted.
    int position = whole ? 0 : start;
    if (position >= data->maxLength) {
      Beep();
      return 1;
    }
    if (whole) std::memset(data->typed, 0, sizeof data->typed);
    size_t n = std::strlen(data->typed);
    // Bytes behind the text are always zero, so writing at n keeps the string terminated.
    if (n < static_cast<size_t>(data->maxLength)) data->typed[n] = static_cast<char>(ascii);
    // The control inserts the pending key after this callback returns 0, so the mask must be in
    // place by then.
    if (int *pending = GetKeyPressEventPointer(eventData2)) *pending = data->mask;
    return 0;
  }
  switch (key & VAL_VKEY_MASK) {
    case VAL_BACKSPACE_VKEY:
      if (whole)
        std::memset(data->typed, 0, sizeof data->typed);
      else if (size_t n = std::strlen(data->typed))
        data->typed[n - 1] = '\0';
      // Returning 0 lets the control delete its own mask characters too, which keeps both lengths
      // equal.
      return 0;
    case VAL_FWD_DELETE_VKEY:
    case VAL_INSERT_VKEY:
    case VAL_HOME_VKEY:
    case VAL_LEFT_ARROW_VKEY:
    case VAL_UP_ARROW_VKEY:
    case VAL_DOWN_ARROW_VKEY: return 1;
    case VAL_RIGHT_ARROW_VKEY:
    // With everything selected these keys may pass, as they only drop the selection; otherwise the
    // cursor is already at the end.
    case VAL_END_VKEY: return whole ? 0 : 1;
    default: return 0;
  }
}
