/*
 * Passes the request to the harmonics loader with a fixed variable list.
 */
#include "fre_prep.h"

#include "harmonics_prep.h"

int frequenz_prep(InfoBuffer *buffer, int kind, double begin, double end, int mode) {
  return HarmonicsDataPreparation("VarList_FR.csv", buffer, 0, kind, begin, end, mode, 0);
}
