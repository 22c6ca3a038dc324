// The active measurement, its definition fetch and its values.
#include "cv1_active_measurement.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "cv1_frame.h"
#include "cv1_measurement_commands.h"
#include "cv1_security_commands.h"
#include "link/legacy_dispatch.h"
#include "translator/def_scan.h"

ActiveMeasurement ActiveDefName;

namespace {

// The value after the first occurrence of key in the text (bounded).
template <typename T>
void read_value(const std::string &text, const char *key, const char *format, T *value) {
  // The search is a plain substring match from the start of the text, so a key also matches inside
  // a longer word, and a later occurrence is not looked at.
  size_t at = text.find(key);
  if (at == std::string::npos) return;
  T read{};
  // The skipped word in the format is the key itself, so "TLinterval 0.5" yields 0.5. A suppressed
  // field is not counted by sscanf, which makes 1 the full result; text that is not a number
  // leaves the old value in place.
  if (std::sscanf(text.c_str() + at, format, &read) == 1) *value = read;
}

}  // namespace

void retrieve_measurement_values(const char *text, int length) {
  if (!text || length <= 0) return;
  // The text comes with a length, while sscanf and the scan functions take a plain C string, so a
  // terminated copy is made first.
  const std::string definition(text, static_cast<size_t>(length));
  ActiveMeasurement &m = ActiveDefName;
  read_value(definition, "TLinterval", "%*s %f", &m.freeInterval);
  double value = 0;
  // The three scans share one variable, so each field is set only when its own scan reports a
  // find. Without that test a failed scan could hand on the previous interval.
  if (scan_def_rndint(definition.c_str(), &value) != 0) m.signallingInterval = static_cast<float>(value);
  if (scan_def_mwint(definition.c_str(), &value) != 0) m.meanInterval = static_cast<float>(value);
  if (scan_def_tvsint(definition.c_str(), &value) != 0) m.harmonicsInterval = static_cast<float>(value);
  read_value(definition, "MeasureVersion", "%*s %u", &m.measureVersion);
  read_value(definition, "pointstodisc", "%*s %u", &m.pointsToDisc);
  read_value(definition, "RuMittfreq", "%*s %f", &m.rippleMeanFrequency);
  read_value(definition, "Messystem", "%*s %u", &m.measuringSystem);
  read_value(definition, "ShortVintrlim", "%*s %f", &m.shortInterruptionLimit);
  read_value(definition, "NrofTrans", "%*s %u", &m.transientCount);
  read_value(definition, "Abtastfreq", "%*s %f", &m.samplingFrequency);
}

int cv1_get_measurement_file(void) {
  if (cv1_run(cv1_get_measurement, "GETMEASUREMENT %s %d", ActiveDefName.name, ActiveDefName.version) != 0 ||
      reply[0] != 'O')
    return 0;
  const char *definition = reply + 2;
  while (*definition == ' ') definition++;
  // reply_size includes the terminating zero, hence the extra 1. For the reply "OK abc" it is 7,
  // the definition starts at offset 3, and the length is 3.
  int length = reply_size - static_cast<int>(definition - reply) - 1;
  if (length <= 0) return 0;
  retrieve_measurement_values(definition, length);
  // Binary mode keeps the line ends as received, so the file holds exactly the number of bytes
  // that is answered below.
  FILE *file = std::fopen(ActiveDefName.emulatedFile, "wb");
  if (!file) return 0;
  bool written = std::fwrite(definition, 1, static_cast<size_t>(length), file) == static_cast<size_t>(length);
  // The close comes first in the test so that the file is closed after a short write too. Its own
  // result matters because buffered bytes may fail to reach the disk until then.
  if (std::fclose(file) != 0 || !written) return 0;
  // The definition pointer points into reply, so this answer may replace the text only after the
  // values are read and the file is written.
  cv1_answer("OK %s\r\n%d", ActiveDefName.defFile, length);
  return 1;
}
