// Translators of the first-generation service commands: the recorder's
// clock and status report, GPS receiver, probe scales, sensor identifiers,
// device and version information, administration actions, firmware upload,
// restart, and the service commands second-generation recorders lack.
// Handler contract as in legacy_dispatch.h.
#pragma once

#include "kxp.h"

enum {
  kCv1TimeAnswerField = 100,      // GETTIME's answer and SETTIME's server word
  kCv1StatusTextMax = 7999,       // GETSTATUS's text
  kCv1SensorTextLength = 128,     // a sensor identifier, exactly
  kCv1ScaleAnswerLength = 20,     // a probe scale in answers
  kCv1Channels = 8,               // channels of one module
  kCv1VersionCacheMs = 10000,     // a version text is reused this long
  kCv1VersionCacheMax = 1024,     // only shorter version texts are kept
  kCv1FirmwareResponseSize = 10000,
  kCv1FirmwarePathMax = 259,
};

int cv1_set_time(char *text, int *count);
int cv1_get_time(char *text, int *count);
int cv1_get_status(char *text, int *count);
int cv1_get_cv2_status_data(char *text, int *count);

int cv1_set_gps(char *text, int *count);
int cv1_get_gps(char *text, int *count);
int cv1_set_gain(char *text, int *count);
int cv1_get_gain(char *text, int *count);
int cv1_get_ee_gain(char *text, int *count);
int cv1_read_sens_id(char *text, int *count);
int cv1_write_sens_id_x(char *text, int *count);
int cv1_write_sens_id(char *text, int *count);
int cv1_get_vlm_type(char *text, int *count);
// The version text "O" + yyyymmdd + " " + version (or "N") of the recorder
// of the version file's slot, written into buffer (room for 1024
// characters) with its length counting the terminating zero; 1 when the
// request could not be built.
int cv1_get_versionc_info(char *buffer, int *length);
// FREAD of the version file: the version text, at most count bytes after
// its "O".
int cv1_read_version_file(char *buffer, int *length, int count);

int cv1_administer(char *text, int *count);
int cv1_clr_boot(char *text, int *count);
int cv1_boot(char *text, int *count);
int cv1_get_baud(char *text, int *count);

int cv1_win_31_start(char *text, int *count);
int cv1_win_31_stop(char *text, int *count);
int cv1_synt_signal(char *text, int *count);
int cv1_set_do_ao(char *text, int *count);
int cv1_set_baud(char *text, int *count);
int cv1_set_ad_clr(char *text, int *count);
int cv1_flik_test(char *text, int *count);
int cv1_get_vlm_name(char *text, int *count);

// The readers of these commands' replies (the parser holds the reply; the
// answer goes to reply / reply_size; context as each handler passes it).
void parse_get_status_reply(kxp_handle parser, void *context);
void parse_get_time_reply(kxp_handle parser, void *context);
void parse_set_time_reply(kxp_handle parser, void *context);
void parse_set_gps_reply(kxp_handle parser, void *context);
void parse_get_gps_reply(kxp_handle parser, void *context);
void parse_set_gain_reply(kxp_handle parser, void *context);
void parse_get_ee_gain_reply(kxp_handle parser, void *context);
void parse_read_sensor_id_reply(kxp_handle parser, void *context);   // context: the handle word
void parse_write_sens_id_x_reply(kxp_handle parser, void *context);  // context: const char *[2] handle, channel
void parse_get_vlm_type_reply(kxp_handle parser, void *context);
void parse_administer_reply(kxp_handle parser, void *context);
void parse_boot_reply(kxp_handle parser, void *context);
// The firmware update's reading: the answer, and the response text into
// context (a buffer of kCv1FirmwareResponseSize), its CDATA markers removed.
void parse_clr_boot_reply(kxp_handle parser, void *context);
// The version text of a device information reply into context (a buffer of
// kCv1VersionCacheMax + 128 characters): "O..." or "N".
void parse_versionc_reply(kxp_handle parser, void *context);
