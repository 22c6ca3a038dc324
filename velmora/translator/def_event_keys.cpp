// The triggered collections' event keys. A key that is missing or has no
// readable value leaves the default; a second-generation key ("...2k")
// replaces the first-generation one when present.
#include "def_event_keys.h"

#include <cstdint>

#include "def_scan.h"

namespace {

// Both scans write the same variable and leave it alone when they read nothing, so key2k must be
// scanned second to win; null means there is no such key.
int read_int(const char *text, const char *key, const char *key2k, int fallback) {
  int32_t value = fallback;
  scan_def_int(text, key, 1, &value);
  if (key2k) scan_def_int(text, key2k, 1, &value);
  return value;
}

const double kTrgSamplePeriod = 1.0 / 10240;

}  // namespace

DefEventKeys def_event_keys_TVS(const char *text) {
  DefEventKeys k{3.0, 0, 0};
  scan_def_tvsint(text, &k.interval);
  k.position = read_int(text, "HarmPostTrig", "HarmPostTrig2k", 50);
  k.records = read_int(text, "NrOfTvs", "NrOfHarm2k", 500);
  return k;
}

DefEventKeys def_event_keys_MW(const char *text) {
  DefEventKeys k{0.2, 0, 0};
  // The preset 0.2 stays only when MeanInterval is not read; a read value is divided by 6400 and
  // stepped to 3, 0.2, 0.02 or 0.01 s, so 1280 gives 0.2.
  scan_def_mwint(text, &k.interval);
  k.records = read_int(text, "NrOfMeans", nullptr, 500);
  k.position = read_int(text, "RmsPostTrig", nullptr, 50);
  return k;
}

DefEventKeys def_event_keys_RND(const char *text) {
  DefEventKeys k{3.0, 0, 0};
  scan_def_rndint(text, &k.interval);
  k.position = read_int(text, "RundPTrig", "RundPTrig2k", 10);
  k.records = read_int(text, "NrofRund", "NrofRund2k", 100);
  return k;
}

DefEventKeys def_event_keys_TRG(const char *text) {
  DefEventKeys k{kTrgSamplePeriod, 0, 0};
  k.position = read_int(text, "XtPostTrig", nullptr, 205);
  k.records = read_int(text, "pointstodisc", nullptr, 2048);
  return k;
}

// A count of zero or below spans 0, so it cannot shorten a hold-off the span is added to. With the
// defaults, TVS gives 500 * 3.0 = 1500 s and TRG 2048 / 10240 = 0.2 s.
double def_record_span(const DefEventKeys &keys) { return keys.records > 0 ? keys.records * keys.interval : 0.0; }
double def_span_TVS(const char *text) { return def_record_span(def_event_keys_TVS(text)); }
double def_span_MW(const char *text) { return def_record_span(def_event_keys_MW(text)); }
double def_span_RND(const char *text) { return def_record_span(def_event_keys_RND(text)); }
double def_span_TRG(const char *text) { return def_record_span(def_event_keys_TRG(text)); }
