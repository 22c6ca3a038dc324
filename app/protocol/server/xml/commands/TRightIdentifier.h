// A command or capability identifier of a right as the rights commands
// read it: "*" (any text starting with it) is the wildcard 1, anything else
// a number; a text that is no number leaves the value as it was.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TRIGHTIDENTIFIER_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TRIGHTIDENTIFIER_H

#include <string>

class TRightIdentifier {
public:
    static const int Wildcard = 1;
    static void Read(const char *text, int length, int &value);
    // "*" for the wildcard's text "1", else the text itself.
    static std::string Shown(const std::string &identifier);
};

#endif
