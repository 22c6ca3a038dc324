// Readers of the recorder's replies to the online configuration commands.
// Every part is found by its key anywhere in the text; every copy is
// bounded, a word or line too long is cut (and logged), never overrun.
#pragma once

#include <string>
#include <vector>

enum {
  kOnlineTypeWordSize = 8,    // 7 characters and the end
  kOnlineMaxTypeWords = 8,
  kOnlineNameLineSize = 100,  // 99 characters and the end
  kOnlineMaxNameLines = 36,
};

// The words after "analogchanneltype" (at most `wanted`, at most 8); count
// 0 when the key is missing or not a word of its own.
struct OnlineChannelTypes {
  int count;
  char words[kOnlineMaxTypeWords][kOnlineTypeWordSize];
};
OnlineChannelTypes OnlineReply_ChannelTypes(const char *reply, int wanted);

// The digital-input name lines after "DINames" (from the tenth character of
// the key on, at most 36 lines, line ends removed); false without the key.
bool OnlineReply_DigitalNames(const char *reply, std::vector<std::string> *names);

// Digit `which` (1 .. 4) of the status line "\r\nB d d d d" of a "GETSTATUS"
// reply; 0 when the line or the digit is missing.
int OnlineReply_StatusDigit(const char *reply, int which);
