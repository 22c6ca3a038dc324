/*
 * Replaces the five characters that XML reserves with entities, one character at a time, so an
 * inserted ampersand is not escaped again: a<b becomes a&lt;b.
 */
#include "database/optimized_sqlite/TXmlText.h"

std::string XmlEscaped(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\'': out += "&apos;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}
