/*
 * Turns arbitrary bytes into a CDATA section that an XML parser accepts. Wrap first passes the
 * input through XmlCharacters, which checks it sequence by sequence and puts a question mark for
 * each byte it cannot accept. It then splits the cleaned text wherever the closing mark "]]>"
 * occurs.
 */
#include "protocol/server/xml/TCdataSection.h"

namespace {

// Length of the well-formed UTF-8 sequence at position, 0 when there is none
// or it encodes a character XML does not allow.
std::size_t AllowedSequence(const std::string &text, std::size_t at)
{
    const unsigned char first = static_cast<unsigned char>(text[at]);
    if (first < 0x80)
        return (first >= 0x20 || first == '\t' || first == '\n' || first == '\r') ? 1 : 0;
    std::size_t length;
    unsigned long code;
    if ((first & 0xE0) == 0xC0) {
        length = 2;
        code = first & 0x1F;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3;
        code = first & 0x0F;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4;
        code = first & 0x07;
    } else {
        return 0;
    }
    // Keeps the loop below from reading past the end when the text stops inside a sequence.
    if (at + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    // Indexed by length, this rejects overlong forms: C0 AF decodes to 0x2F, below 0x80.
    static const unsigned long Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < Smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE ||
        code == 0xFFFF)
        return 0;
    return length;
}

}  // namespace

std::string TCdataSection::XmlCharacters(const std::string &raw)
{
    std::string text;
    text.reserve(raw.size());
    for (std::size_t at = 0; at < raw.size();) {
        const std::size_t length = AllowedSequence(raw, at);
        if (length == 0) {
            text += '?';
            // Only one byte is skipped, so a valid character after a broken lead byte survives: E2
            // 41 becomes "?A".
            ++at;
        } else {
            text.append(raw, at, length);
            at += length;
        }
    }
    return text;
}

std::string TCdataSection::Wrap(const std::string &raw)
{
    const std::string text = XmlCharacters(raw);
    std::string section = "<![CDATA[";
    std::size_t from = 0;
    for (std::size_t end = text.find("]]>"); end != std::string::npos; end = text.find("]]>", from)) {
        // "]]" closes this section, ">" opens the next.
        section.append(text, from, end + 2 - from);
        section += "]]><![CDATA[";
        // The ">" stays for the next section, so "a]]>b" becomes "<![CDATA[a]]]]><![CDATA[>b]]>".
        from = end + 2;
    }
    section.append(text, from, std::string::npos);
    return section + "]]>";
}
