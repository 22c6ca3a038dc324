#include "core/TExpatParser.h"

#include <algorithm>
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
    // Expat copies what it is given into a buffer of its own (of twice the
    // size); handed in pieces, that buffer stays at a piece and a token
    // while a request of many MiB is held only by its reader.
    const std::size_t Piece = 64 * 1024;
    std::size_t done = 0;
    do {
        const std::size_t size = std::min(Piece, Length - done);
        const bool last = done + size == Length;
        if (XML_Parse(Parser, Data + done, static_cast<int>(size), last ? 1 : 0) != XML_STATUS_OK)
            return false;
        done += size;
    } while (done < Length);
    return true;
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
