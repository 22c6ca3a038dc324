// Independent checks of written documents: xmllint parses them and reads
// values out of them by XPath.
#pragma once

#include <string>

// Empty when xmllint accepts the document, else its complaints.
std::string xmllint_complaints(const std::string &document);
// What "xmllint --xpath" prints for the expression on the document (use
// "string(...)" for a text); the raw bytes.
std::string xmllint_xpath(const std::string &document, const std::string &expression);
// The standard output of a shell command.
std::string run(const std::string &command);
