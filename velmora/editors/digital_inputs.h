// The digital page of the hardware panel: names and active flags of the 36
// digital inputs of a first-generation recorder ("DIName1".."36" and the
// three words of "DIConfig", twelve inputs a word).
#pragma once

enum {
  kDigitalInputs = 36,
  kDigitalPerWord = 12,
  kDigitalWords = 3,
  kDigitalNameSize = 50,
  kDigitalDefaultWord = 170,  // inputs 2, 4, 6 and 8 of each group
  kDigitalIconColumn = 1,
  kDigitalNameColumn = 2,
  kDigitalFlagColumn = 3,
};

struct DigitalRow_t {
  int active;
  char name[kDigitalNameSize];
};
extern DigitalRow_t row[kDigitalInputs];

// Builds the table's columns and rows once, then fills it from the definition.
int DigitalInputs_Fill(int page, int table, int checkBitmap, int crossBitmap);
int insert_digital_channel(int page, int word, int index, int bit, const char *name);
int get_digital_channel(int page, int index, int *active, char *name);
int grid_action(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// Stores all 36 names and the three words.
int DigitalInputs_Store(int page);
void DigitalInputs_ResetForTests(void);
void DigitalInputs_RegisterCallbacks(void);
