// Text-to-number conversions shared by the configuration file, the XML
// command handlers and the stored settings. A number is read from the start
// of the text: white space skipped, an optional sign, decimal digits up to
// the first character that cannot continue the number (the rest is
// ignored). Each returns true on success and writes its target only then;
// none of them writes a message. The text forms take exactly `length`
// bytes, which need not be terminated.
#ifndef CV2APP_CORE_NUMBERCONVERSION_H
#define CV2APP_CORE_NUMBERCONVERSION_H

#include <string>

// Unsigned targets refuse a minus sign and anything above their maximum.
bool StringToUnsigned(const std::string &text, unsigned int &value);
bool TextToUnsigned(const char *text, int length, unsigned int *value);
bool StringToUnsignedShort(const std::string &text, unsigned short &value);
bool TextToUnsignedShort(const char *text, int length, unsigned short *value);
bool StringToUnsignedLongLong(const std::string &text, unsigned long long &value);
bool TextToUnsignedLongLong(const char *text, int length, unsigned long long *value);
bool IntToString(unsigned int value, std::string &text);

// -2147483648 to 2147483647; a number outside fails, it is not clamped.
bool StringToInt(const std::string &text, int *value);
bool TextToInt(const char *text, int length, int *value);
bool SignedToString(const int *value, std::string *text);

// A stream's reading of a double: sign, digits, point and exponent.
bool StringToDouble(const std::string &text, double *value);
bool TextToDouble(const char *text, int length, double *value);

#endif
