// Initialising the connected recorder with the current measurement
// definition: the buttons and the name field of the initialisation dialog
// (panel 4 of "vlm695.uir", opened by the settings editor).
#pragma once

#include <string>

// OK: stamps the definition with the PC's firmware version, then writes it to
// the local drive or sends it to the recorder ("initnew"). A second-generation
// recorder loses its recordings on initialisation, and a local drive its
// definition and data files: both are asked first, and Cancel leaves the
// dialog open with nothing written or sent.
int initvlm(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int quitinitvlm(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// Value changed of the name field: only letters, digits and "_" stay.
int view_char(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// The "version" value written into the definition from the first line of the
// PC's version-information file (without its line end).
std::string RecorderInit_VersionText(const char *versionLine);
