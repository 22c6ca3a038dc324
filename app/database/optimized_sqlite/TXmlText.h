// Texts from outside (measurement and collection names) written into XML.
#ifndef CV2APP_DATABASE_OPTIMIZED_SQLITE_TXMLTEXT_H
#define CV2APP_DATABASE_OPTIMIZED_SQLITE_TXMLTEXT_H

#include <string>

// The text with & < > ' " written as entities.
std::string XmlEscaped(const std::string &text);

#endif
