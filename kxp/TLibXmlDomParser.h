// libxml2 behind IDomParser. Replies come from the network, so a document
// type declaration is refused and nothing is ever fetched while parsing:
// no entity can be expanded and no file or host reached at query time.
#ifndef TLIBXMLDOMPARSER_H
#define TLIBXMLDOMPARSER_H

#include <libxml/tree.h>

#include "IDomParser.h"

class TLibXmlDomParser : public IDomParser
{
public:
    TLibXmlDomParser() = default;
    ~TLibXmlDomParser() override;
    TLibXmlDomParser(const TLibXmlDomParser &) = delete;
    TLibXmlDomParser &operator=(const TLibXmlDomParser &) = delete;

    bool ParseFile(const std::string &path) override;
    bool ParseMemory(const std::string &text) override;
    std::unique_ptr<IDomNode> EvaluateXPath(const std::string &expression) override;

private:
    void FreeDocument();

    xmlDocPtr document = nullptr;
};

#endif
