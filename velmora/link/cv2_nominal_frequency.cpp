// The nominal frequency of the second-generation context the user works in:
// the online display of a connected recorder, or an evaluation of a
// second-generation definition (which wins when both are open).
#include "cv2_exchange.h"
#include "online_frequency.h"
#include "shell/panel_collection.h"
#include "shell/shell_services.h"
#include "shell/shell_standins.h"
#include "stations/station_list.h"

namespace {

const int kSecondGeneration = 4;

float definition_nominal_frequency() {
  float hz = 0;
  if (services::get_float("nominalFreq", 1, &hz) != 0) hz = 50.0f;
  return hz;
}

}  // namespace

int Get_Corvan2_NominalFrequency(float *value) {
  float hz = -1.0f;
  int result = -1;
  if (PanelCollection_ExistPanel("ONLINE_ALL") && get_verbindflag(kSecondGeneration)) {
    result = 0;
    hz = Link_OnlineNominalFrequency();
    if (!(hz > 0)) hz = definition_nominal_frequency();
  }
  int deviceType = 0;
  if (PanelCollection_ExistPanel("AUSWERT") && services::get_int("DeviceType", 1, &deviceType) == 0 &&
      deviceType == kSecondGeneration) {
    result = 0;
    hz = definition_nominal_frequency();
  }
  if (value) *value = hz;
  return result;
}
