/*
 * Decides whether a stored definition's data may run and cuts off the definition file at its end.
 * Split wraps the data in a root element and lets expat parse it once, while the callbacks share
 * one TCheck that tracks the nesting depth and how far the top-level order has got. The first
 * broken rule stops the parser and becomes the reason. The runnable part is cut from the original
 * bytes, not rebuilt from the parsed elements.
 */
#include "measurement/TStoredData.h"

#include <expat.h>

#include <cstring>

namespace {

// The fragment is parsed inside this element, so it needs no root of its own.
const char Open[] = "<stored_data>";
// Data that closes this element itself gains nothing: whatever follows then stands after the root,
// which expat reports as an error.
const char Close[] = "</stored_data>";

// Where the top-level elements may stand.
enum TPhase { HEADER, COMMANDS, TRAILER };

struct TCheck {
    XML_Parser Parser;
    int Depth = 0;
    TPhase Phase = HEADER;
    // The open top-level element may hold text only.
    bool TextOnly = false;
    // Byte offset into the data, without the wrapper; -1 while no original_def_file has been seen.
    long RunnableEnd = -1;
    std::string Reason;

    // Expat may still deliver some callbacks after a stop, so only the first reason is kept.
    // Stopping without resume makes XML_Parse return an error.
    void Refuse(const std::string &reason)
    {
        if (Reason.empty())
            Reason = reason;
        XML_StopParser(Parser, XML_FALSE);
    }
};

// Depth 1 is the wrapper, depth 2 a top-level element. Deeper elements are accepted inside a
// command only.
void XMLCALL StartElement(void *data, const XML_Char *name, const XML_Char **)
{
    TCheck *check = static_cast<TCheck *>(data);
    ++check->Depth;
    if (check->Depth == 1)
        return;
    if (check->Depth > 2) {
        if (check->TextOnly)
            check->Refuse(std::string("element ") + name + " inside a text-only element");
        return;
    }
    const std::string element = name;
    check->TextOnly = element != "command";
    if (element == "command") {
        // The phase only moves forward, so a description between two commands is refused.
        if (check->Phase == TRAILER)
            check->Refuse("command after original_def_file");
        check->Phase = COMMANDS;
    } else if (element == "description" || element == "MeasureVersion") {
        if (check->Phase != HEADER)
            check->Refuse(element + " after the commands");
    } else if (element == "original_def_file") {
        if (check->Phase == TRAILER)
            check->Refuse("a second original_def_file");
        check->Phase = TRAILER;
        // The index points at the element's opening bracket and includes the 13 bytes of the
        // wrapper. With a 10-byte command in front it is 23, which gives 10.
        check->RunnableEnd = XML_GetCurrentByteIndex(check->Parser) - static_cast<long>(std::strlen(Open));
    } else {
        check->Refuse("element " + element + " is not allowed in stored data");
    }
}

void XMLCALL EndElement(void *data, const XML_Char *)
{
    --static_cast<TCheck *>(data)->Depth;
}

// Expat may deliver one text in several pieces, so each is checked by itself. Text inside the
// elements is left alone.
void XMLCALL Text(void *data, const XML_Char *text, int length)
{
    TCheck *check = static_cast<TCheck *>(data);
    if (check->Depth != 1)
        return;
    for (int i = 0; i < length; ++i)
        if (std::strchr(" \t\r\n", text[i]) == nullptr) {
            check->Refuse("text between the elements of stored data");
            return;
        }
}

}  // namespace

// On refusal only reason is set, on acceptance only runnable.
bool TStoredData::Split(const std::string &data, std::string &runnable, std::string &reason)
{
    const std::string document = Open + data + Close;
    TCheck check;
    check.Parser = XML_ParserCreate("UTF-8");
    if (check.Parser == nullptr) {
        reason = "no parser";
        return false;
    }
    XML_SetUserData(check.Parser, &check);
    XML_SetElementHandler(check.Parser, StartElement, EndElement);
    XML_SetCharacterDataHandler(check.Parser, Text);
    const bool parsed = XML_Parse(check.Parser, document.data(), static_cast<int>(document.size()), XML_TRUE) ==
                        XML_STATUS_OK;
    // A stop by Refuse also ends as a parse error, so expat's own message is used only when no
    // reason is set. The wrapper adds no line break, so the line number fits the data.
    if (!parsed && check.Reason.empty())
        check.Reason = std::string(XML_ErrorString(XML_GetErrorCode(check.Parser))) + " at line " +
                       std::to_string(XML_GetCurrentLineNumber(check.Parser));
    XML_ParserFree(check.Parser);
    if (!check.Reason.empty()) {
        reason = check.Reason;
        return false;
    }
    runnable = check.RunnableEnd < 0 ? data : data.substr(0, static_cast<std::string::size_type>(check.RunnableEnd));
    return true;
}
