/*
 * Relays one daemon answer at a time by alternating between two waits: for the daemon's descriptor
 * to become readable, then for the client's socket to become writable. Initialize sends the first
 * request and has to succeed before Action is of use. Each forwarded answer ends with the next
 * request, so at most one is outstanding. Writing selects both the descriptor and the watched
 * events, and CurrentSpecification the entry being served. A failed read, write or request comes
 * back from Action as false.
 */
#include "handlers/TUnixClientDataForwarderHandlee.h"

#include <poll.h>
#include <sched.h>

#include "configuration/TConfiguration.h"
#include "core/TInetServerSocket.h"
#include "core/TLog.h"
#include "database/saver/IDataSaver.h"
#include "protocol/client/IIECDaemon.h"
#include "protocol/client/TCapabilityReadWrite.h"
#include "protocol/client/TLedState.h"
#include "protocol/client/devices/ILED.h"

namespace {

const char *const Logger = "cv2app.handlers.unix_client_data_forwarder_handlee";
const int StatusBusy = -6;
// Bytes of a block after its three header words: the first sample time
// and 20 per sample.
const int BlockTimeSize = 8;
const int SampleSize = 20;

void Error(const char *text)
{
    TLog::To(Logger, TLog::ERROR, [&](std::ostream &out) { out << text; });
}

}  // namespace

TUnixClientDataForwarderHandlee::TUnixClientDataForwarderHandlee(IIECDaemon *daemon, TInetServerSocket *socket,
                                                                 const TSpecifications &specifications,
                                                                 bool repeating)
    : IECDaemon(daemon), Socket(socket), Specifications(specifications), Repeating(repeating)
{
}

TUnixClientDataForwarderHandlee::~TUnixClientDataForwarderHandlee()
{
    IECDaemon.reset();
    Socket.reset();
    for (TReadWriteSpecification *specification : Specifications) {
        // The saver goes first, while the specification that points to it still exists.
        delete specification->DataSaver;
        delete specification;
    }
}

int TUnixClientDataForwarderHandlee::GetFileDescriptor()
{
    return Writing ? Socket->GetDescriptor() : IECDaemon->GetDescriptor();
}

short TUnixClientDataForwarderHandlee::GetWatchedEvents()
{
    return Writing ? (POLLOUT | POLLHUP) : (POLLIN | POLLHUP);
}

int TUnixClientDataForwarderHandlee::GetId(int)
{
    return Socket->GetDescriptor();
}

bool TUnixClientDataForwarderHandlee::Active(IHandlee *)
{
    Error("Why are you here?! You should never ever come here.");
    return false;
}

bool TUnixClientDataForwarderHandlee::Initialize()
{
    if (Specifications.empty()) {
        Error("No data to forward");
        return false;
    }
    return RequestNextRead();
}

// Without Repeating, an index at the end of the list returns false and so ends the forwarding.
// With it the index wraps: after the last of three entries, 3 % 3 gives 0. The list must not be
// empty, since the modulo would divide by zero; Initialize refuses such a list.
bool TUnixClientDataForwarderHandlee::RequestNextRead()
{
    if (!Repeating && CurrentSpecification >= Specifications.size())
        return false;
    CurrentSpecification %= Specifications.size();
    TReadWriteSpecification *specification = Specifications[CurrentSpecification];
    TTimestamp time;
    if (!specification->IntervalData.Intervals.empty())
        time = specification->IntervalData.Intervals.front().Begin;
    if (!IECDaemon->RequestReadData(specification->CapabilityHandle, specification->AccessMethodNext,
                                    specification->SamplesToRead, time)) {
        Error("Initialize reading data from daemon failed");
        return false;
    }
    return true;
}

bool TUnixClientDataForwarderHandlee::Action(short revents)
{
    ILED *led = TConfiguration::Instance()->GetLED();
    TLedStateToken *token = nullptr;
    if (led != nullptr)
        led->BeginState(TLedState(3, 0, 1), token);
    bool keep;
    // A hang-up wins over data reported in the same call, so an answer still waiting is not
    // forwarded.
    if ((revents & POLLHUP) != 0) {
        keep = false;
    } else if (!Writing) {
        // The daemon's answer is there: wait until the client can take it.
        Writing = true;
        keep = true;
    } else {
        keep = ForwardAnswer();
        // ForwardAnswer has already sent the next request, so the next wait is for the daemon
        // again.
        Writing = false;
    }
    if (led != nullptr)
        led->EndState(token);
    return keep;
}

bool TUnixClientDataForwarderHandlee::ForwardAnswer()
{
    int status = 0;
    if (!IECDaemon->ReadInteger(status)) {
        Error("Reading the daemon's answer failed");
        return false;
    }
    if (status == StatusBusy) {
        // Lets other threads run before the same entry is asked for again; the index has not moved
        // yet.
        sched_yield();
        return RequestNextRead();
    }
    if (!WriteWord(status))
        return false;
    // A negative status has no block behind it: the client gets the word alone and the next entry
    // follows.
    if (status >= 0 && !ForwardBlock())
        return false;
    ++CurrentSpecification;
    return RequestNextRead();
}

bool TUnixClientDataForwarderHandlee::ForwardBlock()
{
    int handle = 0;
    int samples = 0;
    int lost = 0;
    // All three words are read before one is passed on, so a bad count is found while the client
    // has only the status word.
    if (!IECDaemon->ReadInteger(handle) || !IECDaemon->ReadInteger(samples) || !IECDaemon->ReadInteger(lost)) {
        Error("Reading the data block's header failed");
        return false;
    }
    // A count beyond the request would make the copy run into whatever
    // follows on the connection.
    const int requested = Specifications[CurrentSpecification % Specifications.size()]->SamplesToRead;
    if (samples < 0 || samples > requested) {
        TLog::To(Logger, TLog::ERROR, [&](std::ostream &out) {
            out << "Data block of " << samples << " samples for a request of " << requested;
        });
        return false;
    }
    if (!WriteWord(handle) || !WriteWord(samples) || !WriteWord(lost))
        return false;
    // Three samples make 20 * 3 + 8 = 68 bytes; a block without samples still carries its 8 bytes
    // of time.
    if (!IECDaemon->ReadRawData(*Socket, SampleSize * samples + BlockTimeSize)) {
        Error("Copying the data block failed");
        return false;
    }
    return true;
}

// Sends the most significant byte first, whatever the host's byte order: 258 goes out as 0, 0, 1,
// 2. The unsigned copy keeps the shifts well defined for negative values.
bool TUnixClientDataForwarderHandlee::WriteWord(int32_t value)
{
    const uint32_t word = static_cast<uint32_t>(value);
    const char bytes[4] = {static_cast<char>(word >> 24), static_cast<char>(word >> 16), static_cast<char>(word >> 8),
                           static_cast<char>(word)};
    // The length is given because a zero byte would otherwise end the string early.
    return Socket->Write(std::string(bytes, 4));
}
