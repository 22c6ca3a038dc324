// Parsing with a libxml2 context of its own per call (its own error sink and
// document type refusal), so that no libxml2 setting outlives a call: other
// parsers in the process share libxml2. And conversion of XPath node sets
// into TLibXmlDomNode trees.
#include "TLibXmlDomParser.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>

#include "TLibXmlDomNode.h"

namespace {

// Replies are read by a program without a console: parse and query errors
// are answered by the result alone.
void DiscardError(void *, xmlErrorPtr)
{
}

void DiscardMessage(void *, const char *, ...)
{
}

// Some libxml2 paths (an unknown XPath function, for one) print through the
// calling thread's generic error handler; silence it for one call only and
// put back whatever the thread had.
class TSilentGenericErrors
{
public:
    TSilentGenericErrors() : handler(xmlGenericError), context(xmlGenericErrorContext)
    {
        xmlSetGenericErrorFunc(nullptr, DiscardMessage);
    }
    ~TSilentGenericErrors() { xmlSetGenericErrorFunc(context, handler); }
    TSilentGenericErrors(const TSilentGenericErrors &) = delete;
    TSilentGenericErrors &operator=(const TSilentGenericErrors &) = delete;

private:
    xmlGenericErrorFunc handler;
    void *context;
};

// Called as soon as "<!DOCTYPE name" is read, before any declaration in it.
void RefuseDocumentType(void *context, const xmlChar *, const xmlChar *, const xmlChar *)
{
    auto parser = static_cast<xmlParserCtxtPtr>(context);
    xmlStopParser(parser);
    // Stopping alone would hand back the document read so far.
    parser->wellFormed = 0;
}

constexpr int ParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

template <typename Read>
xmlDocPtr ReadDocument(Read read)
{
    TSilentGenericErrors silence;
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (context == nullptr)
        return nullptr;
    context->sax->internalSubset = RefuseDocumentType;
    context->sax->serror = DiscardError;
    xmlDocPtr document = read(context);
    if (document != nullptr && (context->errNo == XML_ERR_USER_STOP || document->intSubset != nullptr)) {
        xmlFreeDoc(document);
        document = nullptr;
    }
    xmlFreeParserCtxt(context);
    return document;
}

std::string Text(const xmlChar *text)
{
    return text == nullptr ? std::string() : std::string(reinterpret_cast<const char *>(text));
}

// The text and CDATA children of a list joined (character and predefined
// entity references are already decoded by the parser).
std::string ListText(xmlDocPtr document, xmlNodePtr list)
{
    xmlChar *joined = xmlNodeListGetString(document, list, 1);
    std::string text = Text(joined);
    xmlFree(joined);
    return text;
}

void ConvertElement(xmlDocPtr document, xmlNodePtr element, TLibXmlDomNode *node)
{
    node->SetName(Text(element->name));
    node->SetText(ListText(document, element->children));
    for (xmlAttrPtr attribute = element->properties; attribute != nullptr; attribute = attribute->next)
        node->AddAttribute(Text(attribute->name), ListText(document, attribute->children));
    for (xmlNodePtr child = element->children; child != nullptr; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        TLibXmlDomNode *added = node->AddChild(std::make_unique<TLibXmlDomNode>());
        ConvertElement(document, child, added);
    }
}

// A node-set member of any kind. Only elements and attributes carry text;
// the other kinds keep their name (empty when they have none) so that a
// query over them answers without reading fields their structs lack.
void ConvertSetMember(xmlDocPtr document, xmlNodePtr member, TLibXmlDomNode *node)
{
    switch (member->type) {
    case XML_ELEMENT_NODE:
        ConvertElement(document, member, node);
        break;
    case XML_ATTRIBUTE_NODE: {
        auto attribute = reinterpret_cast<xmlAttrPtr>(member);
        node->SetName(Text(attribute->name));
        node->SetText(ListText(document, attribute->children));
        break;
    }
    case XML_NAMESPACE_DECL:
        // An xmlNs, not an xmlNode: only its type field lines up.
        node->SetName(Text(reinterpret_cast<xmlNsPtr>(member)->prefix));
        break;
    default:
        node->SetName(Text(member->name));
        break;
    }
}

} // namespace

TLibXmlDomParser::~TLibXmlDomParser()
{
    FreeDocument();
}

void TLibXmlDomParser::FreeDocument()
{
    if (document != nullptr)
        xmlFreeDoc(document);
    document = nullptr;
}

bool TLibXmlDomParser::ParseFile(const std::string &path)
{
    FreeDocument();
    document = ReadDocument([&](xmlParserCtxtPtr context) {
        return xmlCtxtReadFile(context, path.c_str(), nullptr, ParseOptions);
    });
    return document != nullptr;
}

bool TLibXmlDomParser::ParseMemory(const std::string &text)
{
    FreeDocument();
    if (text.empty())
        return false;
    document = ReadDocument([&](xmlParserCtxtPtr context) {
        return xmlCtxtReadMemory(context, text.data(), static_cast<int>(text.size()), "mem.xml",
                                 nullptr, ParseOptions);
    });
    return document != nullptr;
}

std::unique_ptr<IDomNode> TLibXmlDomParser::EvaluateXPath(const std::string &expression)
{
    if (document == nullptr)
        return nullptr;
    TSilentGenericErrors silence;
    xmlXPathContextPtr context = xmlXPathNewContext(document);
    if (context == nullptr)
        return nullptr;
    context->error = DiscardError;
    xmlXPathObjectPtr result =
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar *>(expression.c_str()), context);
    if (result == nullptr) {
        xmlXPathFreeContext(context);
        return nullptr;
    }
    auto root = std::make_unique<TLibXmlDomNode>();
    try {
        xmlNodeSetPtr set = result->type == XPATH_NODESET ? result->nodesetval : nullptr;
        for (int i = 0; set != nullptr && i < set->nodeNr; ++i) {
            TLibXmlDomNode *node = root->AddChild(std::make_unique<TLibXmlDomNode>());
            ConvertSetMember(document, set->nodeTab[i], node);
        }
    } catch (...) {
        xmlXPathFreeObject(result);
        xmlXPathFreeContext(context);
        throw;
    }
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(context);
    return root;
}
