// The feeder panel of the feeder measurement: twelve feeders, each named,
// described, switched on or off and given a unit, and the small dialog that
// names and describes a feeder's three phases.
#pragma once

enum { kFeederCount = 12, kFeederNameMax = 11, kFeederDescriptionMax = 51, kFeederUnitMax = 7 };

// Panel 1 of "memorym4.uir": the rows start at control 10, five controls a
// row (active switch, name, description, unit, phase-names button).
enum {
  kFeederPanel = 1,
  kFeederUnitSwitch = 2,
  kFeederOK = 3,
  kFeederCancel = 4,
  kFeederHeading1 = 5,  // three headings: 5..7
  kFeederRowFirst = 10,
  kFeederRowStride = 5,
};
enum { kFeederColActive = 0, kFeederColName = 1, kFeederColDescription = 2, kFeederColUnit = 3, kFeederColPhases = 4 };

// Panel 3 of "memorym4.uir": name and description of phases 1..3 from
// control 2 on, then OK, Cancel and two headings.
enum {
  kPhasePanel = 3,
  kPhaseFirst = 2,
  kPhaseOK = 8,
  kPhaseCancel = 9,
  kPhaseHeading1 = 10,
};

extern int abgangm4;
extern int m_AbgangPhaseNr;

// The control of a feeder's row: column 1 name, 2 description, 3 unit,
// 4 active switch; 0 for anything else.
int Abgang_KonstantenErmitteln(int feeder, int column);
int FeederRowControl(int feeder, int slot);  // slot: kFeederCol...

// The panel as a modal popup; the negative load result when the file
// cannot be loaded (nothing opens then).
int Abgang_Panel_Proc_M4(void);
int Abgang_Panel_Close_Proc_M4(void);
int toggle_abgang_aktiv(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int change_unit(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int name_3_phase(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int close_panel_name(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int quit_panel_name(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int AbgangPanClose_M4(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int AbgangPanCancel_M4(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
void Feeders_RegisterCallbacks(void);
void Feeders_ResetForTests(void);
