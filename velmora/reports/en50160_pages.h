// The EN 50160 result pages: the channel captions every page labels its
// phases with, the pages on layout "A" (panel 1 of "protokol.uir"), the
// harmonics page (panel 2) and the event page (panel 3). Each page is built
// from a report record in one call and keeps no reference to it.
#pragma once

#include <cstdint>

#include "en50160_record.h"

enum { kEn50160CaptionSize = 10 };

// The four channel captions (at most 9 characters each) by the definition's
// "FLICKER_HARM_VERKETTET" and the measuring system. Always 0.
int KanalBeschriftungErmitteln(char captions[4][kEn50160CaptionSize]);

// Result pages on layout "A" (view 0: the 95 % view, 1: the 100 % view). Each returns 0.
int LangsameSpannungsAenderung(int view, en50160_datastruct *record);
int SchnelleSpannungsAenderung(int view, en50160_datastruct *record);
int NetzFrequenz(int view, en50160_datastruct *record);
int SpannungsUnSymmetrie(int view, en50160_datastruct *record);
int Flicker(int view, en50160_datastruct *record);

// The event page (panel 3); every call shows a new page. Returns 0.
int Ereignisse(en50160_datastruct *record);

// The results of the harmonics page, computed once when it opens.
struct harmonic_datastruct {
  float p95[3][25];      // [phase][0 THD, k order k + 1]
  float maximum[3][25];  // as p95
  float share[3][25];    // [phase][order - 2]; element 24 unused
  std::uint32_t timeOfMaximum[3][25];
  std::int32_t counted[3];
  float thdShare[3];
  char fileId[12];  // empty: first-generation stamps in ticks from the period start
};

// refresh 0: opens a page for the report record `data` in the view (panel
// ignored); else rebuilds the open page `panel` from its results `data`.
int OberSchwingungen(int panel, void *data, int view, int refresh);
// Frees the page's results (kept with its view options); a second call finds none.
void OberSchwingung_Free(int panel);

// Callbacks of the result panels.
int En50160_a(int panel, int event, void *callbackData, int eventData1, int eventData2);
int ExtremWerteAnzeigen(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int En50160_A_Close(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int oberschwing(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int AuswertungType1(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int AuswertungType2(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int AuswertungType3(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int OberSchwingung_Close(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int OberSchwingung(int panel, int event, void *callbackData, int eventData1, int eventData2);
int Ereignisse_Close(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// Makes the callbacks of panels 1 to 3 of "protokol.uir" known to the run-time.
void EN50160Pages_RegisterCallbacks(void);
