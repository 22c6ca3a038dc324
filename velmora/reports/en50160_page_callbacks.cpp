// The callbacks panels 1 to 3 of "protokol.uir" name, made known by name.
#include "cvi_callbacks.h"
#include "en50160_pages.h"

void EN50160Pages_RegisterCallbacks(void) {
  // Static storage keeps the entries valid after the call has returned.
  static const CviCallbackEntry table[] = {
      CVI_PANEL_CALLBACK(En50160_a),          CVI_CTRL_CALLBACK(ExtremWerteAnzeigen),
      CVI_CTRL_CALLBACK(En50160_A_Close),     CVI_PANEL_CALLBACK(OberSchwingung),
      CVI_CTRL_CALLBACK(AuswertungType1),     CVI_CTRL_CALLBACK(AuswertungType2),
      CVI_CTRL_CALLBACK(AuswertungType3),     CVI_CTRL_CALLBACK(OberSchwingung_Close),
      CVI_CTRL_CALLBACK(Ereignisse_Close),    CVI_CTRL_CALLBACK(oberschwing),
  };
  // The count comes from the array itself, so a callback added to the table is registered without
  // changing a number here.
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
}
