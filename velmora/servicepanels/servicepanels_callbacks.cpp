/*
 * Hands the control, panel and menu callbacks of the three service panels to the CVI layer in one
 * table.
 */
#include "servicepanels_callbacks.h"

#include "calibration.h"
#include "cvi_callbacks.h"
#include "emulation_panel.h"
#include "led_panel.h"

void ServicePanels_RegisterCallbacks(void) {
  static const CviCallbackEntry table[] = {
      CVI_CTRL_CALLBACK(checkkanal_cal),  CVI_CTRL_CALLBACK(faktor1),          CVI_CTRL_CALLBACK(faktor2),
      CVI_CTRL_CALLBACK(prom),            CVI_CTRL_CALLBACK(digprom),          CVI_CTRL_CALLBACK(update_hwdef_cal),
      CVI_CTRL_CALLBACK(yes_cal),         CVI_CTRL_CALLBACK(no_cal),           CVI_CTRL_CALLBACK(setgain),
      CVI_CTRL_CALLBACK(closecal),        CVI_PANEL_CALLBACK(KalMonitor),      CVI_MENU_CALLBACK(EmulMenuCallback),
      CVI_CTRL_CALLBACK(EmulationCommandButton), CVI_CTRL_CALLBACK(ShowLEDs), CVI_CTRL_CALLBACK(LED_Blink),
      CVI_CTRL_CALLBACK(LED_Switch),      CVI_CTRL_CALLBACK(LED_Close_Click),  CVI_PANEL_CALLBACK(LEDs_Close),
  };
  // The count comes from the table itself, so a new callback needs only its own row above, wrapped
  // in the macro for its kind: control, panel or menu.
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
}
