/*
 * Opens a data port for the requester and replies with its number; the samples themselves are left
 * to the forwarder on that port. The path handlers fill Specifications, indexed by data id, with
 * CurrentData naming the entry that later elements belong to. Perform then calls CheckRequest, and
 * OpenChannel only if nothing is wrong. OpenChannel passes the entries to a forwarder, after which
 * this object no longer owns them.
 */
#include "protocol/server/xml/commands/TGetBinaryData.h"

#include <memory>

#include "handlers/IHandler.h"
#include "core/NumberConversion.h"
#include "core/TLog.h"
#include "core/TSocketException.h"
#include "handlers/TAddHandlee.h"
#include "handlers/TTcpServerDataForwarderHandlee.h"
#include "protocol/client/TCapabilityReadWrite.h"
#include "protocol/server/xml/commands/TIndexAttribute.h"

// The id attribute has to be handled before the children of its data element, since StartData
// makes the entry they write to.
template <>
const TFunctionHashTable<TGetBinaryData>::TEntry TFunctionHashTable<TGetBinaryData>::Table[] = {
    {"/command/description", &TGetBinaryData::SetDescription},
    {"/command/data@id", &TGetBinaryData::StartData},
    {"/command/data/capability_handle", &TGetBinaryData::SetCapabilityHandle},
    {"/command/data/access_method", &TGetBinaryData::SetAccessMethod},
    {"/command/data/samples_count", &TGetBinaryData::SetSamplesCount},
    {"/command/data/timestamp/seconds", &TGetBinaryData::SetSeconds},
    {"/command/data/timestamp/nanoseconds", &TGetBinaryData::SetNanoseconds},
    {"/command/repeating^", &TGetBinaryData::SetRepeating},
    {nullptr, nullptr},
};

namespace {
const char *const Logger = "cv2app.protocol.server.xml.commands.get_binary_data";
const char *const ListeningAddress = "0.0.0.0";

// Seconds and nanoseconds arrive separately; the first to come makes the interval and the other
// finds it, in either order. A missing one stays 0.
TInterval &FirstInterval(TReadWriteSpecification &specification)
{
    if (specification.IntervalData.Intervals.empty())
        specification.IntervalData.Intervals.emplace_back(0, 0, 0, 0);
    return specification.IntervalData.Intervals.front();
}
}

TGetBinaryData::~TGetBinaryData()
{
    DestroySpecifications();
}

// Deletes what this object still owns: everything if no forwarder was made, nothing after
// OpenChannel has cleared the list.
void TGetBinaryData::DestroySpecifications()
{
    for (TReadWriteSpecification *specification : Specifications)
        delete specification;
    Specifications.clear();
}

// Fault is handed to the reader of the id, and whatever it holds at the end makes CheckRequest
// refuse the whole request, not just this element.
void TGetBinaryData::StartData(const char *text, int length)
{
    if (!TIndexAttribute::Read(text, length, CurrentData, "Invalid data id", Fault)) {
        CurrentData = -1;  // its children have nowhere to go
        return;
    }
    const std::size_t index = static_cast<std::size_t>(CurrentData);
    // Ids may come in any order: id 2 first gives three places with 0 and 1 null, which
    // CheckRequest reports if they are never filled.
    if (Specifications.size() <= index)
        Specifications.resize(index + 1, nullptr);
    // A second data element with the same id replaces the first one.
    delete Specifications[index];
    Specifications[index] = new TReadWriteSpecification();
}

// Gives null after a bad id, so the setters drop the value instead of writing it to another entry.
TReadWriteSpecification *TGetBinaryData::Current()
{
    if (CurrentData < 0 || static_cast<std::size_t>(CurrentData) >= Specifications.size())
        return nullptr;
    return Specifications[static_cast<std::size_t>(CurrentData)];
}

void TGetBinaryData::SetCapabilityHandle(const char *text, int length)
{
    if (TReadWriteSpecification *specification = Current())
        TextToInt(text, length, &specification->CapabilityHandle);
}

void TGetBinaryData::SetAccessMethod(const char *text, int length)
{
    if (TReadWriteSpecification *specification = Current())
        TextToInt(text, length, &specification->AccessMethodNext);
}

void TGetBinaryData::SetSamplesCount(const char *text, int length)
{
    if (TReadWriteSpecification *specification = Current())
        TextToInt(text, length, &specification->SamplesToRead);
}

void TGetBinaryData::SetSeconds(const char *text, int length)
{
    TReadWriteSpecification *specification = Current();
    if (specification == nullptr)
        return;
    int value = 0;
    TextToInt(text, length, &value);
    FirstInterval(*specification).Begin.Seconds = value;
}

void TGetBinaryData::SetNanoseconds(const char *text, int length)
{
    TReadWriteSpecification *specification = Current();
    if (specification == nullptr)
        return;
    int value = 0;
    TextToInt(text, length, &value);
    FirstInterval(*specification).Begin.Nanoseconds = value;
}

void TGetBinaryData::SetRepeating(const char *, int)
{
    Repeating = true;
}

std::string TGetBinaryData::CheckRequest() const
{
    if (!Fault.empty())
        return Fault;
    // The forwarder reads every entry in turn: an empty list or a gap
    // would leave it nothing to read.
    if (Specifications.empty())
        return "No data requested";
    for (std::size_t i = 0; i < Specifications.size(); ++i)
        if (Specifications[i] == nullptr)
            return "No data with id " + std::to_string(i);
    return std::string();
}

bool TGetBinaryData::OpenChannel(const std::string &peer, unsigned short &port, std::string &text)
{
    IHandler *handler = TConfiguration::Instance()->GetHandler("binary");
    if (handler == nullptr) {
        text = "No binary data handler";
        return false;
    }
    // The forwarder takes an int, so a larger setting is capped below: 3000000000 becomes
    // 2147483647.
    const unsigned int acceptTimeout = TConfiguration::Instance()->GetValues().Limits.BinaryDataAcceptTimeout;
    // Ports are tried upwards until a forwarder can be made. A socket exception moves on to the
    // next one; Specifications is not cleared then, so the next try gets the same list.
    for (unsigned int candidate = FirstPort; candidate <= LastPort; ++candidate) {
        std::unique_ptr<TTcpServerDataForwarderHandlee> forwarder;
        try {
            forwarder.reset(new TTcpServerDataForwarderHandlee(
                ListeningAddress, static_cast<int>(candidate), Specifications, Repeating, peer,
                acceptTimeout > 0x7fffffffu ? 0x7fffffff : static_cast<int>(acceptTimeout)));
        } catch (const TSocketException &error) {
            TLog::To(Logger, TLog::WARN, [&](std::ostream &out) {
                out << error.what() << " Tried to connect to " << ListeningAddress << ":" << candidate
                    << " Going to try next port number";
            });
            continue;
        }
        // The forwarder owns the specifications now, also when the handler
        // refuses it.
        Specifications.clear();
        TAddHandlee command(forwarder.release());
        // A refusal ends the search instead of trying another port, because the list has already
        // been given away.
        if (!handler->ExecuteCommand(&command)) {
            text = "Unable to open the data port";
            return false;
        }
        port = static_cast<unsigned short>(candidate);
        return true;
    }
    text = "Unable to create port in range " + std::to_string(FirstPort) + ":" + std::to_string(LastPort);
    return false;
}

bool TGetBinaryData::Perform(IExecutionContext *context)
{
    std::string text = CheckRequest();
    const char *peer = context->GetPeerAddress();
    // The port admits only the requester; without its address nobody could
    // be admitted.
    if (text.empty() && (peer == nullptr || *peer == '\0'))
        text = "No peer address to admit to the data port";
    unsigned short port = 0;
    // The order matters: peer becomes a string only in the call, which is skipped when the test
    // above has found it null. Building a string from null would be undefined.
    const bool opened = text.empty() && OpenChannel(peer, port, text);
    // Success and failure share this frame; the failure text comes from the first step that
    // objected.
    std::string reply = TCommandReply::Head(TypeName());
    if (opened)
        reply += "      <port>" + std::to_string(port) + "</port>\n      <success/>\n";
    else
        reply += TCommandReply::Failure(6, text);
    reply += TCommandReply::Tail();
    context->GetResponseInterface()->Write(reply);
    return opened;
}
