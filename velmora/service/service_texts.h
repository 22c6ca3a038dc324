// Message texts as the service dialogs show them: each lookup copied (the
// message store hands out one shared buffer), "converted" texts with their
// escaped line breaks turned into line feeds.
#pragma once

#include <string>

std::string ServiceText(float number);
std::string ServiceTextConverted(float number);
// A message popup: title and text by number, the text converted or not.
void ServiceMessage(float title, float text, bool converted);
// A message popup with a text formed by the caller.
void ServiceMessageText(float title, const std::string &text);
