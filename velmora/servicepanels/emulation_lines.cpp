/*
 * Supplies the command lines of an emulation panel and takes typed lines apart.
 * Emulation_SampleLine gives the example for an item, Emulation_LocalCommand tells from the first
 * word whether a line has a local command, and Emulation_Argument finds what follows that word.
 * Emulation_BuildWrite wraps a line into the FWRITE command.
 */
#include "emulation_lines.h"

#include <cstdio>
#include <cstring>

namespace {

struct Sample {
  int item;
  const char *line;
};

// The security samples stop after the user name: the panel shows no secret.
const Sample kSamples[] = {
    {6, "PROFILER_INIT"},
    {7, "PROFILER_REPORT profiler_report.txt"},
    {9, "GETTIME"},
    {10, "READSENSID 1"},
    {11, "WRITESENSID 2 #Sensor ID is 128 character long array#"},
    {12, "SETGAIN 1.1 2.22 3.333 4.4444 5.55555 6.666666 7.7777777 8.88888888"},
    {13, "GETEEGAIN"},
    {15, "CLRBOOT"},
    {17, "ADDRIGHT Guest 17 *"},
    {18, "GETRIGHT Guest"},
    {19, "REMOVERIGHT Guest 17 *"},
    {20, "ADDUSER Guest"},
    {21, "GETUSER"},
    {22, "REMOVEUSER Guest"},
    {23, "CHANGESECRET Guest"},
    {24, "GETPWDFILENAME"},
    {25, "GETPWDRIGHTS"},
    {26, "SETPWD 1 Guest"},
    {28, "GETMEASUREMENT ACTIVE_C"},
    {29, "GETMEASURELIST"},
    {30, "SETMEASUREMENT ACTIVE_C.DEF"},
    {31, "CHANGEMEASUREMENT ACTIVE_C.DEF 1"},
    {32, "STARTMEASUREMENT ACTIVE_C.DEF 1 1"},
    {33, "STOPMEASUREMENT ACTIVE_C.DEF 1"},
    {34, "REMOVEMEASUREMENT ACTIVE_C.DEF 1"},
    {35, "GETDEFNAME"},
    {36, "INITNEW ACTIVE_C.DEF 10000 1"},
    {37, "INITPARTIAL ACTIVE_C.DEF 10000 1"},
    {42, "RESETDATABASE 0 0 0 (measurement / data / security database)"},
    {44, "BASE64ENCODE string to encode"},
    {45, "BASE64DECODE <filename>"},
    {46, "BASE64DECODESTREAMINIT"},
    {47, "BASE64DECODESTREAM U2FtcGxlIHN0cmVhbSBwaWVjZSBkZWNvZGVk"},
    {49, "SETGPS gps_receiver pulse_slope pulse_time tz_offset"},
    {50, "GETGPS"},
    {52, "GETSTATUS"},
    {55, "RTDATAON"},
    {56, "GETEVENTMSG"},
    {58, "GETEVENTS"},
    {59, "GETONLINEEVENTS"},
    {61, "ALCLEAN   ACTIVE_C.DEF   INDEX_TEMP_FILES"},
};

struct LocalWord {
  const char *word;
  EmulationLocal command;
};
// Words are compared over their whole length, so BASE64DECODE does not catch BASE64DECODESTREAM
// and the order here is free.
const LocalWord kLocalWords[] = {
    {"BASE64DECODESTREAMINIT", kEmulBase64DecodeStreamInit},
    {"BASE64DECODESTREAM", kEmulBase64DecodeStream},
    {"BASE64DECODE", kEmulBase64Decode},
    {"BASE64ENCODE", kEmulBase64Encode},
    {"PROFILER_REPORT", kEmulProfilerReport},
    {"PROFILER_INIT", kEmulProfilerInit},
    {"REMOVE", kEmulRemove},
    {"GETEVENTMSG", kEmulGetEventMsg},
    {"GETONLINEEVENTS", kEmulGetOnlineEvents},
};

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

// The item numbers have gaps, so 8 or 14, for example, gives null.
const char *Emulation_SampleLine(int item) {
  for (const Sample &s : kSamples)
    if (s.item == item) return s.line;
  return nullptr;
}

int Emulation_BuildWrite(const char *line, char *buffer, int size) {
  // The length counts one more than the text: GETTIME has 7 characters and becomes "FWRITE   8 1
  // 16 GETTIME".
  int n = std::snprintf(buffer, static_cast<size_t>(size), "FWRITE %3d 1 16 %s",
                        static_cast<int>(std::strlen(line)) + 1, line);
  // A line that does not fit returns 0. The buffer then holds a cut command that must not be sent.
  return n >= 0 && n < size ? n : 0;
}

EmulationLocal Emulation_LocalCommand(const char *line) {
  while (blank(*line)) line++;
  size_t length = 0;
  while (line[length] && !blank(line[length])) length++;
  // Case matters, and both length and letters must agree: "REMOVEUSER Guest" has a first word of
  // 10 letters, so it is not taken for REMOVE.
  for (const LocalWord &w : kLocalWords)
    if (std::strlen(w.word) == length && std::strncmp(line, w.word, length) == 0) return w.command;
  return kEmulDispatch;
}

// Returns a pointer into the caller's line, valid only as long as that is. Blanks at the end stay,
// and a line without an argument gives its closing zero, an empty text.
const char *Emulation_Argument(const char *line) {
  while (blank(*line)) line++;
  while (*line && !blank(*line)) line++;
  while (blank(*line)) line++;
  return line;
}
