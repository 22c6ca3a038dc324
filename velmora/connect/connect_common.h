// Small helpers the connection dialogs share: generation codes as callback
// data, message popups from message numbers, the recorder's "komm" address.
#pragma once

#include <cstdint>
#include <string>

inline int code_of(void *callbackData) { return static_cast<int>(reinterpret_cast<std::intptr_t>(callbackData)); }
inline void *as_data(int value) { return reinterpret_cast<void *>(static_cast<std::intptr_t>(value)); }

// Title and text from message numbers; the text converted when asked.
void Connect_Message(float title, float text, bool convert);
// The mailbox folder of a recorder reached by name or address.
std::string Connect_DeviceAddress(const char *target);
// Sets a panel's title and its controls' labels from message numbers.
struct ConnectLabel {
  int control;
  float text;
};
void Connect_SetTexts(int panel, float title, const ConnectLabel *labels, int count);
// The active station's device address ("" when none).
std::string Connect_ActiveDevice(void);
// Kind 4 connected while the debug mode is off: the not-available message
// was shown and the caller stops.
bool Connect_SecondGenerationRefused(void);
