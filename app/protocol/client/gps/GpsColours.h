// Colours that single GPS messages carry inside their level's frame.
#ifndef CV2APP_PROTOCOL_CLIENT_GPS_GPSCOLOURS_H
#define CV2APP_PROTOCOL_CLIENT_GPS_GPSCOLOURS_H

namespace GpsColour {
constexpr const char *Red = "\033[31m";
constexpr const char *Magenta = "\033[35m";
constexpr const char *Cyan = "\033[36m";
constexpr const char *Blue = "\033[34m";
constexpr const char *Green = "\033[32m";
}  // namespace GpsColour

#endif
