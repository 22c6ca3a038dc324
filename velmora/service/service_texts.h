// Texts as the service dialogs show and read them: message texts, each
// lookup copied (the message store hands out one shared buffer), "converted"
// ones with their escaped line breaks turned into line feeds; and the whole
// text of a text control, however long.
#pragma once

#include <string>

std::string ServiceText(float number);
std::string ServiceTextConverted(float number);
// A message popup: title and text by number, the text converted or not.
void ServiceMessage(float title, float text, bool converted);
// A message popup with a text formed by the caller.
void ServiceMessageText(float title, const std::string &text);

// The text of a string or text-box control.
std::string ServiceControlText(int panel, int control);

// A text without its leading and trailing blanks, tabs and line ends.
std::string ServiceTrimmed(const std::string &text);
// The connected station's address, as the dialogs build the recorder's file
// names from it.
std::string ServiceStationAddress(void);
