// Ini-file toolbox: ini texts in memory, read from and written to files.
// Section and item names are found regardless of case and keep their case.
// Strings are written quoted and escaped ("\t", "\n", "\r", "\"", "\\",
// "\xhh"); raw strings are written as they are, on one line.
// Get functions return 1 when the item exists, 0 when not, negative on error.
#pragma once

#include <cstddef>

typedef struct CviIniText *IniText;

IniText Ini_New(int automaticSorting);
void Ini_Dispose(IniText ini);
int Ini_ReadFromFile(IniText ini, const char *pathName);
int Ini_WriteToFile(IniText ini, const char *pathName);
int Ini_SetDuplicateChecking(IniText ini, int on);
int Ini_SortInternally(IniText ini);

int Ini_PutString(IniText ini, const char *section, const char *item, const char *value);
int Ini_PutRawString(IniText ini, const char *section, const char *item, const char *value);
int Ini_PutInt(IniText ini, const char *section, const char *item, int value);
int Ini_PutDouble(IniText ini, const char *section, const char *item, double value);
int Ini_PutBoolean(IniText ini, const char *section, const char *item, int value);

// The copy is allocated with malloc and freed by the caller with free().
int Ini_GetStringCopy(IniText ini, const char *section, const char *item, char **value);
int Ini_GetRawStringCopy(IniText ini, const char *section, const char *item, char **value);
int Ini_GetStringIntoBuffer(IniText ini, const char *section, const char *item, char *buffer, size_t bufferSize);
int Ini_GetInt(IniText ini, const char *section, const char *item, int *value);
int Ini_GetDouble(IniText ini, const char *section, const char *item, double *value);
int Ini_GetBoolean(IniText ini, const char *section, const char *item, int *value);

int Ini_ItemExists(IniText ini, const char *section, const char *item);
int Ini_SectionExists(IniText ini, const char *section);
int Ini_NumberOfSections(IniText ini);
// Names stay owned by the ini text and are valid until it changes.
int Ini_NthSectionName(IniText ini, int sectionIndex, char **sectionName);  // 1-based
int Ini_NumberOfItems(IniText ini, const char *section);
int Ini_NthItemName(IniText ini, const char *section, int itemIndex, char **itemName);  // 1-based
int Ini_RemoveSection(IniText ini, const char *section);
int Ini_RemoveItem(IniText ini, const char *section, const char *item);
