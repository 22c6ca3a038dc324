// Requests and replies as the communication trace writes them inside its one
// "trace" element, so that the trace file stays a well-formed document: the
// XML declaration is left out, the text of "secret" and "new_secret" elements
// becomes "***", bytes that cannot stand in XML become "?", bytes after the
// first element (the binary tail of a binary_xml reply) become a comment with
// their count, and a text that is not well-formed content goes in CDATA.
#pragma once

#include <string>

std::string TraceXml_Request(const char *bytes, int length);
std::string TraceXml_Reply(const char *bytes, int length);
// CDATA content: bytes cleaned as above, "]]>" split across two sections.
std::string TraceXml_CdataContent(const char *bytes, int length);

// Pieces, for tests and the fuzz target.
std::string TraceXml_Clean(const char *bytes, int length);  // one byte in, one byte out
std::string TraceXml_MaskSecrets(const std::string &text);
// The end of the first top-level element when the text is well-formed
// element content; std::string::npos when it is not (or has no element, see
// hasElement).
size_t TraceXml_ContentEnd(const std::string &text, bool *wellFormed);
