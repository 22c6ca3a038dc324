// An index attribute of a request (an offset, a matrix row or column, a
// data id): 0 to 255, so that no list grows from a request past 256 entries.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TINDEXATTRIBUTE_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TINDEXATTRIBUTE_H

#include <string>

class TIndexAttribute {
public:
    static const int Maximum = 255;

    // true and the index when the text reads as 0 to Maximum; otherwise
    // false, the index unchanged and the fault (if still empty) set to
    // what + ": " + the text.
    static bool Read(const char *text, int length, int &index, const char *what, std::string &fault);
};

#endif
