// Memory panel ("memory.uir" panel 1, "MEMPANEL"): per collection of the
// measurement the size of its memory area (MiB, stored in bytes), its
// memory management and what fits into it (recording time or record
// count), and the sum of the sizes. Written back on OK only.
#pragma once

enum {
  kMemPanel = 1,
  kMemOK = 2,
  kMemSum = 13,
  kMemCancel = 34,
  kMemHeadSize = 35,
  kMemHeadText = 36,
  kMemSizeMaxMiB = 2047,  // sizes are stored as signed 32-bit byte counts
};
// Collections in the panel's order, with their file-type kinds.
enum MemoryKind { kMemEN = 0, kMemTD = 1, kMemTL = 2, kMemTSH = 3, kMemCUT = 4, kMemTVS = 5, kMemMW = 6, kMemTRG = 7, kMemTN = 8, kMemRND = 9 };
struct MemoryRow {
  const char *name, *sizeKey, *managementKey;
  int sizeControl, switchControl, textControl;
  MemoryKind kind;
  const char *parameterKey;          // null: none
  const char *secondGenerationKey;   // what the second generation counts by, null: the same
};
extern const MemoryRow kMemoryRows[10];

// reload 0: opens the panel (-1 when it is open already: brought to the
// front; the negative load result when it cannot be loaded). Otherwise
// reads the sizes again into the open panel and renews the texts.
int Memory_Panel_Proc(int reload);
int MemoryPanel_CallBack(int panel, int event, void *callbackData, int eventData1, int eventData2);
int MemoryPanel_OK(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int MemoryPanel_Cancel(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int MemPanel_MemoryChanged(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int MemoryPanel_CalculateTimeString(int panel);
// The text of one collection: the recording time ("... h") for the
// collections at fixed intervals, else the record count. Either output may
// be null; both hold at least 50 characters.
int CalculateTimeString(int sizeMiB, int parameter, char *text, char *shortText, int kind);
int Memory_Panel_Close_Proc(void);
// Prints the settings summary of the current definition.
int EinstellungenDrucken(void);
int MemoryPanel_Handle(void);
void MemoryPanel_ResetForTests(void);
void MemoryPanel_RegisterCallbacks(void);
