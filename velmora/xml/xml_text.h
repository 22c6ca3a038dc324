// The text forms of the command sets: the program's texts are Windows-1252
// bytes, the documents it sends declare no encoding and so are UTF-8. The
// writer converts and escapes what it writes, the readers convert back, and
// numbers are written in the C locale whatever locale the program runs under.
#pragma once

#include <cstddef>
#include <string>

// Where a text is written: the content of an element, or an attribute value
// between the quote character it was stored with.
enum XmlTextPlace { kXmlElementText, kXmlAttributeValue };

// Writes the text as the document carries it (Windows-1252 to UTF-8, "&",
// "<", ">" or the quote escaped, characters XML 1.0 forbids as "?") to out,
// or only counts when out is null; the number of bytes. An element text that
// is one CDATA section as a whole is already in the document's form and is
// written as it stands.
size_t xml_render_text(const char *text, XmlTextPlace place, char quote, char *out);

// True when the text, white space around it aside, is a single CDATA section.
bool xml_is_cdata_text(const char *text);

// UTF-8 (as a reply carries it) to Windows-1252; "?" for a character outside
// it and for each byte of a malformed sequence.
std::string xml_utf8_to_cp1252(const char *text);

// "%d", "%u" and "%g" in the C locale.
std::string xml_number(int value);
std::string xml_number(unsigned value);
std::string xml_number(double value);
