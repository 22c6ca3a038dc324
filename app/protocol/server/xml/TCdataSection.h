// Raw bytes (a program's output) as CDATA that keeps the reply well-formed:
// "]]>" is split across two sections, and bytes that XML forbids (control
// characters, broken UTF-8, U+FFFE and U+FFFF) become "?".
#ifndef CV2APP_PROTOCOL_SERVER_XML_TCDATASECTION_H
#define CV2APP_PROTOCOL_SERVER_XML_TCDATASECTION_H

#include <string>

class TCdataSection {
public:
    // "<![CDATA[" + the text + "]]>".
    static std::string Wrap(const std::string &raw);
    // The text with every character XML forbids replaced.
    static std::string XmlCharacters(const std::string &raw);
};

#endif
