// Labels of measured values: feeder and phase names from the definition,
// quantity words and units, feeder sums, phase label sets, channel labels,
// model names and flag marks. Each returns its own static 260-character
// buffer (overwritten by its next call) unless it writes into the caller's.
#pragma once

enum { kNameSize = 260 };

char *Abgang_Name(int feeder);
char *Abgang_Beschreibung(int feeder);
char *Phase_Name(int feeder, int phase);
char *Phase_Beschreibung(int feeder, int phase);
// Descriptor "quantity statistic connection source number"; label and unit
// are the caller's buffers of kNameSize.
int MessGrosse_Einheit_Abgang_Ermitteln(const char *descriptor, char *label, char *unit, int *feeder);
// Twelve membership flags as a compact list ("1-3 5"); text: kNameSize.
char *SummenAbgangName(const int *flags, int withWord, char *text);
// Up to four labels as message numbers in integer form.
int get_phase_label(int kind, const char *variable, const char *quantity, int *labels);
// The channel code (a buffer of kNameSize) becomes its label.
char *KanalBezeichnung(char *code);
// The model-name placeholder replaced, in the caller's text of kNameSize.
char *InserModelName(char *text);
const char *FlaggedCaption(void);
const char *FlaggedCharacter(void);
void Naming_ResetForTests(void);
