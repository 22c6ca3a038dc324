/*
 * Estimates a download size by scaling a record group's body with a per-kind factor and leaving
 * its header and footer unscaled.
 */
#include "transfer_estimate.h"

#include "reconstruct_settings.h"
#include "stations/station_list.h"

int cv2_memadjust(int byteCount, int kind) {
  ReconstructSettings *settings = nullptr;
  if (!get_verbindflag(4) || !get_reconstruct_settings(kind, &settings)) return byteCount;
  // Bytes on the wire per rebuilt body byte, by collection kind.
  static const double kFactors[kCollectionKinds] = {1.45, 4.0, 3.5, 3.9, 5.0, 3.75, 1.55, 3.8, 3.3, 2.15};
  int frame = settings->group_header_length + settings->group_footer_length;
  // With a 20-byte frame, 120 bytes of kind 1 give 100 * 4.0 + 20 = 420; the interval reductions
  // below touch only the body.
  int estimate = static_cast<int>((byteCount - frame) * kFactors[kind]);
  if (kind == kCollectionTVS && settings->record_interval < 2.9) estimate = static_cast<int>(0.56 * estimate);
  if (kind == kCollectionMW && settings->record_interval < 0.19) estimate = static_cast<int>(0.55 * estimate);
  return estimate + frame;
}
