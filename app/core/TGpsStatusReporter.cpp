/*
 * Writes the status as an indented XML element, with a word for each of the codes 1 to 4.
 */
#include "core/TGpsStatusReporter.h"

#include "core/TGpsStatus.h"

TGpsStatusReporter::TGpsStatusReporter(TGpsStatus *status) : Status(status) {}

bool TGpsStatusReporter::Write(std::ostream &out)
{
    out << "        <gps>\n"
        << "          <status>";
    // One reading, so the word and the number in "unknown(..)" agree.
    const int code = Status->Get();
    switch (code) {
    case 1: out << "off"; break;
    case 2: out << "invalid"; break;
    case 3: out << "locked"; break;
    case 4: out << "unlocked"; break;
    // The record accepts any integer, so other codes keep their number: 7 is written as
    // "unknown(7)".
    default: out << "unknown(" << code << ")"; break;
    }
    out << "</status>\n"
        << "        </gps>\n";
    return true;
}
