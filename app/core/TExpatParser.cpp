#include "core/TExpatParser.h"

#include <sstream>

#include "core/ISaxParserConsumer.h"

TExpatParser::TExpatParser() : Parser(XML_ParserCreate(nullptr))
{
    InstallHandlers();
}

TExpatParser::TExpatParser(const std::string *text, IStateContext *context, ISaxParserConsumer *consumer)
    : ASaxParser(text, context, consumer), Parser(XML_ParserCreate(nullptr))
{
    InstallHandlers();
}

TExpatParser::~TExpatParser()
{
    XML_ParserFree(Parser);
}

void TExpatParser::InstallHandlers()
{
    XML_SetUserData(Parser, this);
    XML_SetElementHandler(Parser, StartElementHandler, EndElementHandler);
    XML_SetCharacterDataHandler(Parser, CharacterDataHandler);
    XML_SetStartDoctypeDeclHandler(Parser, DoctypeHandler);
    DoctypeRefused = false;
    OpenElements = 0;
    TooDeep = false;
    Halted = false;
}

bool TExpatParser::Parse()
{
    return XML_Parse(Parser, Data, static_cast<int>(Length), 1) == XML_STATUS_OK;
}

std::string TExpatParser::GetErrorString()
{
    std::ostringstream text;
    if (DoctypeRefused)
        text << "document type declaration not allowed";
    else if (TooDeep)
        text << "document nested deeper than " << MaximumDepth << " elements";
    else if (Halted)
        text << "parse stopped by its consumer";
    else
        text << XML_ErrorString(XML_GetErrorCode(Parser));
    text << " at line " << XML_GetCurrentLineNumber(Parser);
    return text.str();
}

void TExpatParser::Reset()
{
    // Runs before every request the command server parses: Expat's own
    // reset keeps the parser's tables instead of freeing and allocating
    // them all again. Handlers and user data are cleared by it.
    if (XML_ParserReset(Parser, nullptr) != XML_TRUE) {
        XML_ParserFree(Parser);
        Parser = XML_ParserCreate(nullptr);
    }
    InstallHandlers();
}

void TExpatParser::Stop()
{
    Halted = true;
    XML_StopParser(Parser, XML_FALSE);
}

void XMLCALL TExpatParser::StartElementHandler(void *userData, const XML_Char *name, const XML_Char **attributes)
{
    TExpatParser *self = static_cast<TExpatParser *>(userData);
    if (self->Halted)
        return;
    if (++self->OpenElements > MaximumDepth) {
        self->TooDeep = true;
        self->Stop();
        return;
    }
    self->IncrementDepth();
    self->Consumer->StartElement(self->Context, self, name, attributes);
}

void XMLCALL TExpatParser::EndElementHandler(void *userData, const XML_Char *name)
{
    TExpatParser *self = static_cast<TExpatParser *>(userData);
    if (self->Halted)
        return;
    --self->OpenElements;
    self->DecrementDepth();
    self->Consumer->EndElement(self->Context, self, name);
}

void XMLCALL TExpatParser::CharacterDataHandler(void *userData, const XML_Char *text, int length)
{
    TExpatParser *self = static_cast<TExpatParser *>(userData);
    if (self->Halted)
        return;
    self->Consumer->CharacterData(self->Context, self, text, length);
}

void XMLCALL TExpatParser::DoctypeHandler(void *userData, const XML_Char *, const XML_Char *, const XML_Char *, int)
{
    TExpatParser *self = static_cast<TExpatParser *>(userData);
    if (!self->RefuseDoctype)
        return;
    self->DoctypeRefused = true;
    XML_StopParser(self->Parser, XML_FALSE);
}
