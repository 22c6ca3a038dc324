#include "core/TExpatParser.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <sstream>

#include "core/ISaxParserConsumer.h"
#include "core/TLog.h"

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
    Refusal.clear();
}

bool TExpatParser::Parse()
{
    // Expat copies what it is given into a buffer of its own (of twice the
    // size); handed in pieces, that buffer stays at a piece and a token
    // while a request of many MiB is held only by its reader. A token that
    // a piece ends inside is scanned again from its start with the next
    // one: while a piece brings no event, the next is twice as long, so a
    // token of many MiB is scanned a few times instead of once per piece.
    const std::size_t Piece = 64 * 1024;
    std::size_t piece = Piece;
    std::size_t done = 0;
    do {
        const std::size_t size = std::min(piece, Length - done);
        const bool last = done + size == Length;
        const unsigned long long before = Events;
        if (XML_Parse(Parser, Data + done, static_cast<int>(size), last ? 1 : 0) != XML_STATUS_OK)
            return false;
        done += size;
        piece = Events == before ? std::min(2 * piece, std::size_t(INT_MAX / 2)) : Piece;
    } while (done < Length);
    return true;
}

std::string TExpatParser::GetErrorString()
{
    std::ostringstream text;
    if (!Refusal.empty())
        text << Refusal;
    else if (DoctypeRefused)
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

void TExpatParser::Refuse(const std::string &reason)
{
    if (Halted)
        return;
    Refusal = reason;
    Stop();
}

// The first attribute value over the limit, with its attribute's name;
// false when there is none.
static bool LongAttribute(const XML_Char **attributes, std::size_t limit, std::string &name)
{
    for (int i = 0; limit != 0 && attributes != nullptr && attributes[i] != nullptr; i += 2)
        if (std::strlen(attributes[i + 1]) > limit) {
            name = attributes[i];
            return true;
        }
    return false;
}

void XMLCALL TExpatParser::StartElementHandler(void *userData, const XML_Char *name, const XML_Char **attributes)
{
    TExpatParser *self = static_cast<TExpatParser *>(userData);
    ++self->Events;
    if (self->Halted)
        return;
    if (++self->OpenElements > MaximumDepth) {
        self->TooDeep = true;
        self->Stop();
        return;
    }
    std::string attribute;
    if (LongAttribute(attributes, self->AttributeLimit, attribute)) {
        self->Refuse("value of attribute '" + TLog::Outside(attribute) + "' of element '" + TLog::Outside(name) +
                     "' longer than " + std::to_string(self->AttributeLimit) + " bytes");
        return;
    }
    self->IncrementDepth();
    self->Consumer->StartElement(self->Context, self, name, attributes);
}

void XMLCALL TExpatParser::EndElementHandler(void *userData, const XML_Char *name)
{
    TExpatParser *self = static_cast<TExpatParser *>(userData);
    ++self->Events;
    if (self->Halted)
        return;
    --self->OpenElements;
    self->DecrementDepth();
    self->Consumer->EndElement(self->Context, self, name);
}

void XMLCALL TExpatParser::CharacterDataHandler(void *userData, const XML_Char *text, int length)
{
    TExpatParser *self = static_cast<TExpatParser *>(userData);
    ++self->Events;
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
