/*
 * Registers capabilities with the daemon and, where asked, sets up a reader that stores their
 * data. The table's handlers fill the Capabilities list during parsing, with CurrentCapability and
 * CurrentSubIndex as cursors; Process then drives the rest: rights, checks, time window,
 * registration, storage and reply. Records that refer to others by position are registered in a
 * second group, after the independent ones have handles. Handle and ErrorCode in each record carry
 * the outcome from step to step, and the reply is built from them. The daemon connection belongs
 * to the command until StartStorage passes it to the reader.
 */
#include "protocol/server/xml/commands/TRequestCapability.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>

#include "core/IRecorderClock.h"
#include "core/IResponse.h"
#include "core/ListPrinters.h"
#include "core/NumberConversion.h"
#include "core/TLog.h"
#include "database/optimized_sqlite/IDatabase.h"
#include "database/optimized_sqlite/TXmlText.h"
#include "database/saver/IDataSaver.h"
#include "database/saver/TContinuousChunkingIndexDataSaver.h"
#include "database/saver/TDirectDataSaver.h"
#include "handlers/IHandler.h"
#include "handlers/TAddHandlee.h"
#include "handlers/TMultipleCapabilityDataReaderHandlee.h"
#include "protocol/client/IIECDaemon.h"
#include "protocol/client/TCapabilityDataIdentity.h"
#include "protocol/client/TTimeWindowData.h"
#include "protocol/client/capability/TCapability.h"
#include "protocol/server/xml/commands/TDataFileNameCheck.h"

// The "capability^" entry has to run before the entries beneath it, because it moves the cursor
// that their setters use. The null pair ends the table.
template <>
const TFunctionHashTable<TRequestCapability>::TEntry TFunctionHashTable<TRequestCapability>::Table[] = {
    {"/command/description", &TRequestCapability::SetDescription},
    {"/command/capability^", &TRequestCapability::StartCapability},
    {"/command/capability/type", &TRequestCapability::SetType},
    {"/command/capability/channel@is_reference", &TRequestCapability::SetChannelIsReference},
    {"/command/capability/channel", &TRequestCapability::SetChannel},
    {"/command/capability/flags", &TRequestCapability::SetFlags},
    {"/command/capability/subindex/value@id", &TRequestCapability::SetSubIndexId},
    {"/command/capability/subindex/value@is_reference", &TRequestCapability::SetSubIndexIsReference},
    {"/command/capability/subindex/value", &TRequestCapability::SetSubIndex},
    {"/command/capability/free/interval", &TRequestCapability::SetFreeInterval},
    {"/command/capability/free/start", &TRequestCapability::SetFreeStart},
    {"/command/capability/size/samples", &TRequestCapability::SetBufferSize},
    {"/command/capability/size/seconds", &TRequestCapability::SetBufferTime},
    {"/command/capability/database^", &TRequestCapability::StartDatabase},
    {"/command/capability/database@store", &TRequestCapability::SetStore},
    {"/command/capability/database/begin/seconds", &TRequestCapability::SetBeginSeconds},
    {"/command/capability/database/end/seconds", &TRequestCapability::SetEndSeconds},
    {"/command/capability/database/begin/nanoseconds", &TRequestCapability::SetBeginNanoseconds},
    {"/command/capability/database/end/nanoseconds", &TRequestCapability::SetEndNanoseconds},
    {"/command/capability/database/collection", &TRequestCapability::SetCollection},
    {"/command/capability/database/entity", &TRequestCapability::SetEntity},
    {"/command/capability/database/max_samples", &TRequestCapability::SetMaximumSamples},
    {nullptr, nullptr},
};

namespace {
const char *const Logger = "cv2app.protocol.server.xml.commands.request_capability";
const char *const CountLogger = "cv2app.protocol.server.xml.commands.request_capability.RC";
const int GenericDaemonError = 14;
const int StorageError = 8;
// Stands for a begin or end that was not given; a request that names 0 seconds and 0 nanoseconds
// cannot be told apart from it.
const TTimestamp Unset{0, 0};
// The largest 32-bit signed second with the last nanosecond in it, used as an open end.
const TTimestamp Latest{2147483647, 999999999};

// A text that is not a number leaves the field at its earlier value and raises no fault.
void ReadSigned(const char *text, int length, int32_t &field)
{
    int value = 0;
    if (TextToInt(text, length, &value))
        field = value;
}

void ReadUnsigned(const char *text, int length, uint32_t &field)
{
    unsigned int value = 0;
    if (TextToUnsigned(text, length, &value))
        field = value;
}

// Only the exact lower-case word counts; "YES" or "yes " means no. The length is tested first, so
// the text needs no terminator.
bool IsYes(const char *text, int length)
{
    return length == 3 && std::strncmp(text, "yes", 3) == 0;
}

// With 3 records the positions 0 to 2 pass, while -1 and 3 do not. The sign is tested before the
// cast, which would make a negative position huge.
bool NamesRecord(int32_t position, std::size_t count)
{
    return position >= 0 && static_cast<std::size_t>(position) < count;
}
}

TRequestCapability::TRequestCapability() : Daemon(TConfiguration::Instance()->CreateIECDaemon()) {}

TRequestCapability::~TRequestCapability()
{
    // Specifications still listed here were never handed to a reader, so the command frees them,
    // each saver before the specification that points to it.
    for (TReadWriteSpecification *specification : Specifications) {
        delete specification->DataSaver;
        delete specification;
    }
    // Null once StartStorage has handed the connection over; deleting null does nothing.
    delete Daemon;
}

// Records are made on demand: with the cursor at 2 and one record in the list, the list grows to
// 3. The pointer holds only until the list grows again, so callers use it at once. Null means that
// the cursor is outside the permitted range, and the setters then ignore their text.
TCapabilityData *TRequestCapability::Current()
{
    if (CurrentCapability < 0 || CurrentCapability >= MaximumCapabilities)
        return nullptr;
    if (Capabilities.size() <= static_cast<std::size_t>(CurrentCapability))
        Capabilities.resize(static_cast<std::size_t>(CurrentCapability) + 1);
    return &Capabilities[static_cast<std::size_t>(CurrentCapability)];
}

void TRequestCapability::SetFault(const std::string &text)
{
    // The first fault is kept, as later ones may only follow from it. CheckRequest reports it once
    // parsing is over.
    if (Fault.empty())
        Fault = text;
}

void TRequestCapability::StartCapability(const char *, int)
{
    // The cursor stays on the last permitted record, but the fault makes CheckRequest refuse the
    // whole request before anything is registered.
    if (CurrentCapability + 1 >= MaximumCapabilities) {
        SetFault("More than 256 capabilities in one request");
        return;
    }
    ++CurrentCapability;
}

// The field argument may be a path into the record: SetBeginSeconds writes record->Begin.Seconds.
#define SIGNED_FIELD(setter, field)                                                                               \
    void TRequestCapability::setter(const char *text, int length)                                                  \
    {                                                                                                              \
        if (TCapabilityData *record = Current())                                                                   \
            ReadSigned(text, length, record->field);                                                               \
    }

SIGNED_FIELD(SetType, Type)
SIGNED_FIELD(SetChannel, Channel)
SIGNED_FIELD(SetFreeInterval, FreeInterval)
SIGNED_FIELD(SetFreeStart, FreeStart)
SIGNED_FIELD(SetBufferSize, BufferSize)
SIGNED_FIELD(SetBufferTime, BufferTime)
SIGNED_FIELD(SetBeginSeconds, Begin.Seconds)
SIGNED_FIELD(SetEndSeconds, End.Seconds)
SIGNED_FIELD(SetBeginNanoseconds, Begin.Nanoseconds)
SIGNED_FIELD(SetEndNanoseconds, End.Nanoseconds)
SIGNED_FIELD(SetEntity, Entity)

void TRequestCapability::SetFlags(const char *text, int length)
{
    if (TCapabilityData *record = Current())
        ReadUnsigned(text, length, record->Flags);
}

void TRequestCapability::SetMaximumSamples(const char *text, int length)
{
    if (TCapabilityData *record = Current())
        ReadUnsigned(text, length, record->MaximumSamples);
}

void TRequestCapability::SetChannelIsReference(const char *text, int length)
{
    if (TCapabilityData *record = Current())
        record->ChannelIsReference = IsYes(text, length);
}

void TRequestCapability::SetSubIndexId(const char *text, int length)
{
    int value = 0;
    // Three outcomes: "1" selects sub index 1, "7" is logged and falls back to 0, and "300", a
    // negative number or a non-number is a fault that refuses the request.
    if (!TextToInt(text, length, &value) || value < 0 || value > 255) {
        SetFault("Invalid sub index id: " + std::string(text, static_cast<std::string::size_type>(length)));
        return;
    }
    if (value > 1) {
        TLog::To(Logger, TLog::ERROR, [](std::ostream &out) {
            out << "Only 0 and 1 values are accepted as id's for sub index values. Using number 0 instead!";
        });
        value = 0;
    }
    CurrentSubIndex = value;
}

void TRequestCapability::SetSubIndexIsReference(const char *text, int length)
{
    TCapabilityData *record = Current();
    if (record == nullptr)
        return;
    // A negative cursor means that no id has been read yet, so it is unknown which of the two sub
    // indices is meant.
    if (CurrentSubIndex < 0) {
        SetFault("Sub index is_reference of capability " + std::to_string(CurrentCapability) + " without an id");
        return;
    }
    (CurrentSubIndex == 0 ? record->SubIndex0IsReference : record->SubIndex1IsReference) = IsYes(text, length);
}

void TRequestCapability::SetSubIndex(const char *text, int length)
{
    TCapabilityData *record = Current();
    if (record == nullptr)
        return;
    if (CurrentSubIndex < 0) {
        SetFault("Sub index value of capability " + std::to_string(CurrentCapability) + " without an id");
        return;
    }
    // A conditional with two lvalues of one type yields the field itself, so ReadSigned writes
    // straight into the record.
    ReadSigned(text, length, CurrentSubIndex == 0 ? record->SubIndex0 : record->SubIndex1);
}

void TRequestCapability::StartDatabase(const char *, int)
{
    if (TCapabilityData *record = Current())
        record->DatabaseFlag = true;
}

void TRequestCapability::SetStore(const char *text, int length)
{
    // Storing is the default for a given attribute: only the exact word "no" turns it off.
    if (TCapabilityData *record = Current())
        record->Store = !(length == 2 && std::strncmp(text, "no", 2) == 0);
}

void TRequestCapability::SetCollection(const char *text, int length)
{
    if (TCapabilityData *record = Current())
        record->Collection.assign(text, static_cast<std::string::size_type>(length));
}

// Returns the first fault found, or an empty string when the request may go on. Nothing has been
// sent or changed at this point, so a refusal leaves nothing to undo.
std::string TRequestCapability::CheckRequest(IExecutionContext *context) const
{
    if (!Fault.empty())
        return Fault;
    const std::size_t count = Capabilities.size();
    for (std::size_t i = 0; i < count; ++i) {
        const TCapabilityData &record = Capabilities[i];
        const std::string which = "Capability " + std::to_string(i);
        // With the reference flag set, Channel is a position in this list and not a channel
        // number. ResolveReferences later indexes with it unchecked and relies on this test; the
        // sub indices work the same way.
        if (record.ChannelIsReference && !NamesRecord(record.Channel, count))
            return which + ": channel reference " + std::to_string(record.Channel) + " names no capability";
        if (record.SubIndex0IsReference && !NamesRecord(record.SubIndex0, count))
            return which + ": sub index 0 reference " + std::to_string(record.SubIndex0) + " names no capability";
        if (record.SubIndex1IsReference && !NamesRecord(record.SubIndex1, count))
            return which + ": sub index 1 reference " + std::to_string(record.SubIndex1) + " names no capability";
        // The chunking saver cannot cut chunks of no samples.
        if (record.DatabaseFlag && record.Store && record.Entity == 1 && record.MaximumSamples == 0)
            return which + ": max_samples 0";
        // The file name check concerns only records with a database element, and it uses the same
        // measurement name and version that StartStorage passes on.
        if (record.DatabaseFlag) {
            const std::string tooLong = TDataFileNameCheck::Capability(
                TDataSpec(context->GetMeasurementName(), context->GetMeasurementVersion(), record.Collection,
                          std::to_string(record.Entity)));
            if (!tooLong.empty())
                return which + ": " + tooLong;
        }
    }
    return std::string();
}

// Stops at the first record that is refused, so one forbidden capability blocks the whole request.
// An empty list passes.
bool TRequestCapability::AuthorizeCapabilities(IExecutionContext *context)
{
    for (const TCapabilityData &record : Capabilities) {
        const int position = TCapability::GetIndexByCode(record.Type);
        if (position == 0) {
            // Neither the table nor the daemon knows it: no right can cover it.
            context->GetResponseInterface()->Write(TCommandReply::Refusal(
                CommandNames->GetCommandName(CommandId), "Unknown capability type: " + std::to_string(record.Type)));
        } else if (TRightsCheck::Authorize(SecurityDatabase, context, CommandId, position, true)) {
            continue;
        }
        TLog::To(Logger, TLog::ERROR, [&](std::ostream &out) {
            out << "Access denied for capability: " << TCapability::GetNameByIndex(position)
                << ", not continuing with the rest of capabilities";
        });
        return false;
    }
    return true;
}

// Widens the context's time window to take in the records' intervals; it never narrows it. A
// window from 100 to 200 seconds and a record from 50 to 250 give a window from 50 to 250.
void TRequestCapability::PrepareCapabilities(IExecutionContext *context)
{
    for (TCapabilityData &record : Capabilities) {
        if (record.DatabaseFlag && (record.Begin != Unset || record.End != Unset)) {
            TTimeWindowData window;
            context->GetTimeWindow(window);
            if (window.Begin > record.Begin) {
                window.Begin = record.Begin;
                TLog::To(Logger, TLog::DEBUG, [&](std::ostream &out) { out << "BeginTime: " << record.Begin; });
                TLog::To(Logger, TLog::DEBUG,
                         [&](std::ostream &out) { out << "Adjusted START of the time window to: " << window.Begin; });
                context->SetTimeWindow(window);
            }
            if (window.End < record.End) {
                window.End = record.End;
                TLog::To(Logger, TLog::DEBUG, [&](std::ostream &out) { out << "EndTime: " << record.End; });
                TLog::To(Logger, TLog::DEBUG,
                         [&](std::ostream &out) { out << "Adjusted END of the time window to: " << window.End; });
                context->SetTimeWindow(window);
            }
        }
        // Done after the window has been adjusted, since an open end would otherwise stretch the
        // window to the latest possible time.
        if (record.End == Unset)
            record.End = Latest;
    }
}

// Sends all requests of the group first and reads the replies afterwards, which saves waiting for
// one reply before the next request. The replies are matched to the records by order alone, so
// both loops must walk the group the same way. An empty group succeeds.
bool TRequestCapability::RegisterGroup(const std::vector<TCapabilityData *> &group)
{
    std::size_t sent = 0;
    bool ok = true;
    for (; sent < group.size(); ++sent) {
        if (!Daemon->RequestRegisterCapability(*group[sent]))
            break;
    }
    for (std::size_t i = 0; i < group.size(); ++i) {
        TCapabilityData &record = *group[i];
        int handle = 0;
        // If the third of three sends fails, sent is 2: the replies for records 0 and 1 are still
        // read, and record 2 gets the error. If the first reply is a failure, records 1 and 2 keep
        // handle 0 and no error of their own.
        if (i < sent && Daemon->FinishRegisterCapability(handle)) {
            record.Handle = handle;
            record.ErrorCode = 0;
            continue;
        }
        record.ErrorCode = GenericDaemonError;
        record.ErrorText = Daemon->GetErrorString();
        TLog::To(Logger, TLog::ERROR, [&](std::ostream &out) {
            out << "Could not register capability, ZAVI error: " << record.ErrorText;
        });
        // Replies of later requests stay unread, or the connection broke:
        // it is not handed to a reader.
        DaemonHasUnreadReplies = true;
        ok = false;
        break;
    }
    return ok;
}

// Overwrites each position with the handle of the record it names, so it may run only once per
// record: a second run would take the handle for a position.
void TRequestCapability::ResolveReferences(TCapabilityData &record)
{
    // Positions were checked against the list before anything was sent.
    if (record.ChannelIsReference)
        record.Channel = Capabilities[static_cast<std::size_t>(record.Channel)].Handle;
    if (record.SubIndex0IsReference)
        record.SubIndex0 = Capabilities[static_cast<std::size_t>(record.SubIndex0)].Handle;
    if (record.SubIndex1IsReference)
        record.SubIndex1 = Capabilities[static_cast<std::size_t>(record.SubIndex1)].Handle;
}

bool TRequestCapability::RegisterCapabilities()
{
    // The groups hold pointers into Capabilities, which must not grow or shrink while they are in
    // use.
    std::vector<TCapabilityData *> independent;
    std::vector<TCapabilityData *> dependent;
    for (TCapabilityData &record : Capabilities)
        (record.IsIndependent() ? independent : dependent).push_back(&record);
    TLog::To(CountLogger, TLog::DEBUG, [&](std::ostream &out) {
        out << "\033[31m" << "Independent: " << independent.size() << ", Dependent: " << dependent.size()
            << ", Total: " << Capabilities.size();
    });
    // Read before the first request goes out, so that the time is not later than a registration.
    // Without a working clock Asked keeps its earlier value.
    timespec now{};
    IRecorderClock *clock = TConfiguration::Instance()->GetRecorderClock();
    if (clock != nullptr && clock->GetTime(now))
        Asked = TTimestamp{static_cast<int32_t>(now.tv_sec), static_cast<int32_t>(now.tv_nsec)};
    bool registered = RegisterGroup(independent);
    // After a failure the dependent records are not sent, as a handle they need may be missing.
    // They keep handle 0 and are reported as not registered.
    if (registered) {
        for (TCapabilityData *record : dependent)
            ResolveReferences(*record);
        registered = RegisterGroup(dependent);
    }
    // Runs after a failure too, because some records may hold handles by then.
    LogRegistration(Asked);
    return registered;
}

void TRequestCapability::LogRegistration(const TTimestamp &asked) const
{
    std::vector<int> handles;
    for (const TCapabilityData &record : Capabilities)
        if (record.Handle != 0)
            handles.push_back(record.Handle);
    if (handles.empty())
        return;
    TLog::To(Logger, TLog::INFO, [&](std::ostream &out) {
        out << "Registered capability handles " << Listed(handles);
        // The default time means that the clock gave none, so the message leaves it out.
        if (asked != TTimestamp())
            out << "; asked at " << asked << " on the recorder's clock";
    });
}

// Describes to the reader how to fetch and store one registered record. The caller takes ownership
// of the result and of the saver in it.
TReadWriteSpecification *TRequestCapability::CreateSpecification(const TCapabilityData &record)
{
    IDatabase *database = TConfiguration::Instance()->GetDataDatabase();
    int samples = record.BufferSize;
    // A size in the request wins. For 0 the daemon is asked: a reply of 500 gives 500, while a
    // failed call or a reply of 0 gives DefaultReadSize, so the reader is not told to read zero
    // samples.
    if (samples == 0) {
        TCapabilityData registered;
        if (!Daemon->ReadCapability(record.Handle, 4, registered)) {
            TLog::To(Logger, TLog::ERROR, [&](std::ostream &out) {
                out << "ZAVI returned: " << Daemon->GetErrorString()
                    << ". Unable to get capability credentials, using default size: " << DefaultReadSize;
            });
            samples = DefaultReadSize;
        } else if (registered.BufferSize == 0) {
            TLog::To(Logger, TLog::ERROR, [&](std::ostream &out) {
                out << "Got zero buffer size, using default size: " << DefaultReadSize;
            });
            samples = DefaultReadSize;
        } else {
            samples = registered.BufferSize;
        }
    }
    std::unique_ptr<TReadWriteSpecification> specification(new TReadWriteSpecification());
    specification->CapabilityHandle = record.Handle;
    specification->AccessMethodFirst = record.Begin == Unset ? 1 : 0;
    specification->AccessMethodNext = 3;
    specification->SamplesToRead = samples;
    specification->SamplesCount = -1;
    specification->CapabilityId = record.CapabilityId;
    TInterval interval;
    interval.Begin = record.Begin;
    // PrepareCapabilities has already turned a missing end into Latest, so such an interval stays
    // open.
    interval.End = record.End;
    specification->IntervalData.Intervals.push_back(interval);
    // The entity holds its collection's listing back from now on, at the
    // registration: its first value may come long after the others'.
    const TStoringProgress::TStream stream{record.CapabilityId, Asked};
    // CheckRequest has refused a MaximumSamples of 0 for this entity when storing, so the chunk
    // size is not zero here.
    if (record.Entity == 1)
        specification->DataSaver = new TContinuousChunkingIndexDataSaver(database, record.MaximumSamples, stream);
    else
        specification->DataSaver = new TDirectDataSaver(database, stream);
    return specification.release();
}

// True means that nothing went wrong, even if there was nothing to store. On false the caller has
// to release the registered capabilities.
bool TRequestCapability::StartStorage(IExecutionContext *context)
{
    bool registered = false;
    for (const TCapabilityData &record : Capabilities)
        registered = registered || record.Handle != 0;
    // With no handle at all there is nothing to store; the failure is then reported through the
    // result of RegisterCapabilities.
    if (!registered)
        return true;
    IDatabase *database = TConfiguration::Instance()->GetDataDatabase();
    // CreateSpecification hands the database to the savers without testing it and relies on this
    // check.
    if (database == nullptr ||
        !database->StoreCapabilities(Capabilities, context->GetMeasurementName(), context->GetMeasurementVersion())) {
        TLog::To(Logger, TLog::ERROR, [](std::ostream &out) { out << "Unable to store the capabilities"; });
        return false;
    }
    // After a partly failed registration, the records that did get a handle are still stored.
    for (const TCapabilityData &record : Capabilities)
        if (record.Handle != 0 && record.DatabaseFlag && record.Store)
            Specifications.push_back(CreateSpecification(record));
    if (Specifications.empty())
        return true;
    if (DaemonHasUnreadReplies) {
        // Unread replies would reach the reader as data: it reads on a
        // fresh connection (the daemon keeps capabilities across them).
        delete Daemon;
        Daemon = TConfiguration::Instance()->CreateIECDaemon();
        DaemonHasUnreadReplies = false;
    }
    IHandler *handler = TConfiguration::Instance()->GetHandler("client");
    // The connection and the specifications have not been handed over yet, so they stay with the
    // command and its destructor frees them.
    if (handler == nullptr) {
        TLog::To(Logger, TLog::ERROR, [](std::ostream &out) { out << "No \"client\" handler for the data reader"; });
        return false;
    }
    TAddHandlee addition(new TMultipleCapabilityDataReaderHandlee(Daemon, Specifications));
    // From here the reader owns the connection and the specifications,
    // whether or not the handler takes it.
    Daemon = nullptr;
    // Only the pointers are dropped; left in the list, they would be deleted a second time by the
    // destructor.
    Specifications.clear();
    if (handler->ExecuteCommand(&addition))
        return true;
    TLog::To(Logger, TLog::ERROR, [](std::ostream &out) { out << "The data reader was not accepted"; });
    return false;
}

void TRequestCapability::ReleaseRegistered()
{
    // A connection of its own is needed: StartStorage may have given Daemon away and left it null.
    std::unique_ptr<IIECDaemon> daemon(TConfiguration::Instance()->CreateIECDaemon());
    for (TCapabilityData &record : Capabilities) {
        if (record.Handle == 0)
            continue;
        // A failed release is logged and the loop goes on, so that one bad handle does not keep
        // the others registered.
        if (!daemon->ReleaseResource(record.Handle))
            TLog::To(Logger, TLog::ERROR, [&](std::ostream &out) {
                out << "Unable to release capability " << record.Handle << ": " << daemon->GetErrorString();
            });
        // Cleared even if the release failed, so that the reply cannot offer the handle as usable.
        record.Handle = 0;
    }
}

// Writes the results in request order up to the first failure. If records 0 and 1 are registered
// and 2 is not, the reply has two successes and one failure, and a record 3 is left out even if it
// has a handle.
void TRequestCapability::WriteCapabilityResults(IExecutionContext *context)
{
    std::ostringstream reply;
    for (std::size_t i = 0; i < Capabilities.size(); ++i) {
        const TCapabilityData &record = Capabilities[i];
        reply << "      <capability id='" << i << "'>\n";
        if (record.ErrorCode == 0 && record.Handle != 0) {
            reply << "        <success/>\n"
                  << "        <handle>" << record.Handle << "</handle>\n"
                  << "      </capability>\n";
            continue;
        }
        // Never a success with handle 0: the reply ends at the first record
        // that is not registered.
        const int code = record.ErrorCode != 0 ? record.ErrorCode : GenericDaemonError;
        const std::string text = record.ErrorCode != 0 ? record.ErrorText : "Capability not registered";
        reply << "        <failure id='" << code << "'>" << XmlEscaped(text) << "</failure>\n"
              << "      </capability>\n";
        break;
    }
    context->GetResponseInterface()->Write(reply.str());
}

// The order matters: rights and checks come before any change, the window before registration, and
// storage after it, since storage needs the handles. Each path that gets as far as registration
// writes the capability results itself.
bool TRequestCapability::Process(IExecutionContext *context, int &code, std::string &text)
{
    if (!AuthorizeCapabilities(context))
        return false;
    const std::string fault = CheckRequest(context);
    if (!fault.empty()) {
        text = fault;
        return false;
    }
    PrepareCapabilities(context);
    // A failure does not end the request here: the records that did register still go through
    // storage and into the reply.
    const bool registered = RegisterCapabilities();
    if (!StartStorage(context)) {
        ReleaseRegistered();
        // Records that failed to register keep their own error; the others get the storage error
        // in place of the handle they have just lost.
        for (TCapabilityData &record : Capabilities)
            if (record.ErrorCode == 0) {
                record.ErrorCode = StorageError;
                record.ErrorText = "Capability released: its data could not be stored";
            }
        WriteCapabilityResults(context);
        code = StorageError;
        return false;
    }
    WriteCapabilityResults(context);
    return registered;
}
