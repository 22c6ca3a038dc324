// The channel captions of the EN 50160 pages and reports: line-to-line names
// when the nominal voltage is a line-to-line value, else the phase names of
// the measuring system, stripped of the voltage letters "U" and "V".
#include <cstdio>

#include "definition/def_registry.h"
#include "en50160_pages.h"
#include "shell/custom_strings.h"
#include "shell/messages.h"

int KanalBeschriftungErmitteln(char captions[4][kEn50160CaptionSize]) {
  int lineToLine = 0;
  if (get_int("FLICKER_HARM_VERKETTET", 1, &lineToLine) != 0) lineToLine = 0;
  static const float kLineToLine[4] = {13.113f, 13.114f, 13.115f, 13.152f};
  static const float kThreeWire[4] = {13.107f, 13.108f, 13.109f, 13.152f};
  static const float kSystemFour[4] = {13.110f, 13.111f, 13.112f, 13.153f};
  static const float kPhases[4] = {13.104f, 13.105f, 13.106f, 13.151f};
  const float *texts = lineToLine != 0                              ? kLineToLine
                       : messystemflag == 2 || messystemflag == 3 ? kThreeWire
                       : messystemflag == 4                        ? kSystemFour
                                                                   : kPhases;
  for (int i = 0; i < 4; ++i) {
    // Room for the whole message, so that trimming sees what the cut would drop.
    char text[kMessageResultSize + 1];
    std::snprintf(text, sizeof text, "%s", LRST(texts[i]));
    Replace(text, "U", "");
    Trim(text);
    Replace(text, "V", "");
    Trim(text);
    CopyText(captions[i], kEn50160CaptionSize, text);
  }
  return 0;
}
