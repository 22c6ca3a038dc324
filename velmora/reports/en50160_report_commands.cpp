// The page commands on the buttons of both EN 50160 report panels: each
// opens a result page for the record the button carries.
#include "cvi_callbacks.h"
#include "cvi_userint.h"
#include "en50160_pages.h"
#include "en50160_report_panel.h"

namespace {

// First argument of the page calls below: 0 asks for the 95 % page, 1 for the 100 % page. Rapid
// change, unbalance and flicker are called with kView95 alone.
enum { kView95 = 0, kView100 = 1 };

// The cast checks nothing: the button must carry an en50160_datastruct, as attachRecord sets it on
// the weekly panel. The panel keeps ownership, so a page command must not free the record.
en50160_datastruct *recordOf(void *callbackData) { return static_cast<en50160_datastruct *>(callbackData); }

}  // namespace

// The call argument is pasted into the body, where it can use the local name record. It runs on
// EVENT_COMMIT; other events just return 0. Two steps joined by a comma need parentheses of their
// own, or the preprocessor would read the comma as the start of a third macro argument.
#define EN50160_PAGE_COMMAND(name, call)                              \
  int name(int, int, int event, void *callbackData, int, int) {       \
    if (event == EVENT_COMMIT) {                                      \
      en50160_datastruct *record = recordOf(callbackData);            \
      call;                                                           \
    }                                                                 \
    return 0;                                                         \
  }

// Becomes int langsame95(...), which on a commit runs LangsameSpannungsAenderung(0, record).
EN50160_PAGE_COMMAND(langsame95, LangsameSpannungsAenderung(kView95, record))
EN50160_PAGE_COMMAND(langsame, LangsameSpannungsAenderung(kView100, record))
EN50160_PAGE_COMMAND(netzfrequenz95, NetzFrequenz(kView95, record))
EN50160_PAGE_COMMAND(netzfrequenz100, NetzFrequenz(kView100, record))
EN50160_PAGE_COMMAND(schnelle, SchnelleSpannungsAenderung(kView95, record))
EN50160_PAGE_COMMAND(unsymmetrie, SpannungsUnSymmetrie(kView95, record))
EN50160_PAGE_COMMAND(flickerstaerke, Flicker(kView95, record))
EN50160_PAGE_COMMAND(ereignisse, Ereignisse(record))
// The older family opens the 100 % page first; its 95 % page lands offset below it.
EN50160_PAGE_COMMAND(langsameTallybox, (LangsameSpannungsAenderung(kView100, record),
                                        LangsameSpannungsAenderung(kView95, record)))
EN50160_PAGE_COMMAND(netzfrequenzTallybox, (NetzFrequenz(kView100, record), NetzFrequenz(kView95, record)))
EN50160_PAGE_COMMAND(unsymmetrieTallybox, SpannungsUnSymmetrie(kView95, record))
EN50160_PAGE_COMMAND(oberschwingTallybox, OberSchwingungen(0, record, 1, 0))

int flickerstaerkeTallybox(int, int, int event, void *callbackData, int, int) {
  // The cursor reset stands outside the event test, so it runs for every event and, on a commit,
  // after Flicker has returned.
  if (event == EVENT_COMMIT) Flicker(kView95, recordOf(callbackData));
  // The flicker kernel may leave the wait cursor on when it warns.
  SetWaitCursor(0);
  return 0;
}

void EN50160Report_RegisterCallbacks(void) {
  // The macro of an entry must fit the callback's signature: control, panel or menu. A new page
  // command needs its entry here as well as its definition.
  static const CviCallbackEntry table[] = {
      CVI_CTRL_CALLBACK(wochenprotokoll),        CVI_CTRL_CALLBACK(textprotokoll),
      CVI_CTRL_CALLBACK(protokoll_shut),         CVI_PANEL_CALLBACK(EN50160_AsciiProtocol),
      CVI_CTRL_CALLBACK(fenster_shut),           CVI_CTRL_CALLBACK(fenster_send),
      CVI_CTRL_CALLBACK(langsame95),             CVI_CTRL_CALLBACK(langsame),
      CVI_CTRL_CALLBACK(netzfrequenz95),         CVI_CTRL_CALLBACK(netzfrequenz100),
      CVI_CTRL_CALLBACK(schnelle),               CVI_CTRL_CALLBACK(unsymmetrie),
      CVI_CTRL_CALLBACK(flickerstaerke),         CVI_CTRL_CALLBACK(ereignisse),
      CVI_CTRL_CALLBACK(langsameTallybox),       CVI_CTRL_CALLBACK(netzfrequenzTallybox),
      CVI_CTRL_CALLBACK(unsymmetrieTallybox),    CVI_CTRL_CALLBACK(flickerstaerkeTallybox),
      CVI_CTRL_CALLBACK(oberschwingTallybox),    CVI_MENU_CALLBACK(EN50160_TextViewMenu),
      CVI_CTRL_CALLBACK(oberschwing),            CVI_CTRL_CALLBACK(wochenprotokollTallybox),
  };
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
}
