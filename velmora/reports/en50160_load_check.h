// What the report asks of a loaded file: every record array holds at least
// the bytes per record that the kernels and pages read at its list position
// (39 harmonic orders, a stamp beside each frequency extreme, ...). A file
// whose layout gives less is refused as a whole and the user is told which
// file and which variable; the other file of the report stays usable.
#pragma once

// names: the loaded list; arrays: what the loader gave (a null array is a
// name the file lacks, which the report passes over); sizes: the bytes per
// record of each array (the loader's); count: the list's length; needed(p): the bytes the report
// reads per record at position p. Positions before firstRecordArray are
// header values, which the loader pads beyond what is read. kind: the
// file-type kind, for the file's name.
bool EN50160_LoadHolds(const char *names, void *const *arrays, const int *sizes, int count, int (*needed)(int),
                       int firstRecordArray, int kind);
