// The report's data loader over the measurement files: what fgetvarname
// delivers, with the highest and lowest frequency as the frequency kernel
// reads them (a stamp and a value per record, 8 bytes in sizes).
#pragma once

#include "evaluation/index_dat.h"

int EN50160_LoadWithFrequencyStamps(IndexDat *index, const char *names, const unsigned short *channels,
                                    void **results, double from, double to, int kind, int *recordCount, int mode,
                                    char *identifier, int *sizes);
