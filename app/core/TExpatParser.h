// SAX parser over Expat. An Expat parser parses one document only: Reset
// before each further one. For documents from outside the parser can refuse
// a document type declaration as a parse error, so that no entity of a
// document's own is ever expanded. A document nested deeper than
// MaximumDepth elements is refused as soon as the element past it starts:
// every document read here is a few levels deep, and a deeper one would
// only cost time. Attribute values can be limited in length, a longer one
// refused as its element starts. Parsing costs time in proportion to the
// text, however long a single token (an attribute, a comment) is.
#ifndef CV2APP_CORE_TEXPATPARSER_H
#define CV2APP_CORE_TEXPATPARSER_H

#include <expat.h>

#include "core/ASaxParser.h"

class TExpatParser : public ASaxParser {
public:
    static const int MaximumDepth = 64;

    TExpatParser();
    TExpatParser(const std::string *text, IStateContext *context, ISaxParserConsumer *consumer);
    ~TExpatParser() override;
    TExpatParser(const TExpatParser &) = delete;
    TExpatParser &operator=(const TExpatParser &) = delete;

    bool Parse() override;
    std::string GetErrorString() override;
    void Reset() override;
    void Stop() override;
    void Refuse(const std::string &reason) override;
    // Kept across Reset.
    void SetRefuseDoctype(bool refuse) { RefuseDoctype = refuse; }
    // Longest attribute value in bytes, 0 for any; kept across Reset.
    void SetAttributeLimit(std::size_t bytes) { AttributeLimit = bytes; }

private:
    void InstallHandlers();
    static void XMLCALL StartElementHandler(void *userData, const XML_Char *name, const XML_Char **attributes);
    static void XMLCALL EndElementHandler(void *userData, const XML_Char *name);
    static void XMLCALL CharacterDataHandler(void *userData, const XML_Char *text, int length);
    static void XMLCALL DoctypeHandler(void *userData, const XML_Char *name, const XML_Char *systemId,
                                       const XML_Char *publicId, int hasInternalSubset);

    XML_Parser Parser;
    bool RefuseDoctype = false;
    bool DoctypeRefused = false;
    // Open elements of this document alone (the shared depth stays across
    // Reset), and whether the document went past the limit.
    int OpenElements = 0;
    bool TooDeep = false;
    // Stopped by a consumer, or too deep: no more events.
    bool Halted = false;
    std::size_t AttributeLimit = 0;
    // Why a consumer or the attribute limit refused the document.
    std::string Refusal;
    // Events handed on, so Parse sees a piece that ended inside one token.
    unsigned long long Events = 0;
};

#endif
