// The platform layers' one settings file: the serial port map, NetBIOS
// names, socket and serial time-outs, the document viewer and the test
// settings (pinned calendar time, time-out factor). It is named by the
// environment variable PQ_PLATFORM_SETTINGS; unset or unreadable, every
// value takes its default. The file is read once, on first use; tests that
// change it call cvi_settings_reload().
//
//   [Clock]      PinnedTime = 2024-01-01 00:00:00   (UTC; cvi_time stands still there)
//   [Timeouts]   Factor = 1          (multiplies every socket and serial time-out)
//                Connect = 10        (seconds for nlk_connect)
//                Read = 300          (seconds of silence nlk_read waits)
//   [Serial]     DevicePrefix = /dev/ttyS   (port n is DevicePrefix + (n - 1))
//                Port3 = /dev/pts/7         (one port mapped to a device)
//   [NetBIOS]    RECORDER1 = 127.0.0.1:4711 (a NetBIOS name and its host:port)
//   [Viewer]     Command = xdg-open         (run with the document's path; unset:
//                                           PQ_DOCUMENT_VIEWER, else on a screen xdg-open)
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace cvi {

// The value as written, or the default when the key is missing.
std::string setting(const char *section, const char *key, const std::string &defaultValue = "");
bool setting_exists(const char *section, const char *key);
// A number; a missing or unreadable value gives the default (logged when unreadable).
double setting_number(const char *section, const char *key, double defaultValue);
// Every key of a section with its value, in file order.
std::vector<std::pair<std::string, std::string>> setting_section(const char *section);

// Seconds scaled by [Timeouts] Factor (default 1): the factor tests set so
// that time-out paths run fast.
double scaled_timeout(double seconds);

// The program that shows documents: the [Viewer] Command, PQ_DOCUMENT_VIEWER,
// or with a live display "xdg-open"; empty for none.
std::string document_viewer(void);
// Tells the failures of viewers that ended since (the event loop calls it).
void deliver_viewer_failures(void);

// "YYYY-MM-DD HH:MM:SS" as seconds since 1970 (UTC); false when malformed.
bool parse_utc_datetime(const std::string &text, long long *unixSeconds);

}  // namespace cvi

// Reads the settings file again (after PQ_PLATFORM_SETTINGS or the file changed).
void cvi_settings_reload(void);
// Uses this text instead of any file, until the next reload (tests, fuzzing).
void cvi_settings_use_text(const char *text);
