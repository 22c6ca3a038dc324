// Stand-ins of this layer for modules that come later; each is replaced by
// linking the real one (weak symbols) or by installing it:
// - scan_def_rndint, scan_def_mwint, scan_def_tvsint: the definition
//   translator's interval readers. Until then a definition has no
//   signalling, mean or harmonics interval and the active measurement
//   keeps the values it had.
// - cv1_xml_to_def (cv1_xml_to_def.cpp): gives back only the file stored
//   beside the translation, which is all a get_measurement needs.
// - ALCLEAN's deleter (Cv1AlClean_SetDeleter): the record download installs
//   it; until then ALCLEAN deletes nothing and answers "OK".
// The definition-to-XML translator itself stands in in link_standins.
#include "cv1_active_measurement.h"

__attribute__((weak)) int scan_def_rndint(const char *, float *) { return 1; }
__attribute__((weak)) int scan_def_mwint(const char *, float *) { return 1; }
__attribute__((weak)) int scan_def_tvsint(const char *, float *) { return 1; }
