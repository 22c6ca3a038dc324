// Measured data and events out of the daemon: the data read with its
// request and finish halves (a status word at once, the block later), the
// word and raw reads that forward a block unchanged, the event read and the
// event ids the daemon pushes on a trigger's connection.
#include "protocol/client/TIECDaemon.h"

#include "core/TLog.h"
#include "core/TScopedTimer.h"
#include "pq_wire.h"
#include "protocol/client/TEventData.h"
#include "protocol/client/TReadData.h"

static const char *const Logger = "cv2app.protocol.client.iec_daemon";

namespace {

// The sizes are sums of the fields ReadEventData takes: 24 is value 8, depth 8 and duration 8; 16
// is value and duration; 20 is a 4-byte channel, value and duration. Changing those reads means
// changing these numbers.
enum : int { DsiEventSize = 24, ComparatorEventSize = 16, TransientEventSize = 20 };
enum : int { DsiType = 0, DigitalType = 8, TransientType = 9, ManualType = 10 };

}  // namespace

// The count is recorded only once the request has left, because FinishReadData measures the block
// against it. With 100 outstanding for a handle, a new request for 50 leaves 100, and one for 200
// raises it to 200.
bool TIECDaemon::RequestReadData(int handle, int access, int count, const TTimestamp &time)
{
    return Guarded([&] {
        Socket << static_cast<int>(CMD_READ_DATA) << handle << access;
        if (access == ACC_TIME)
            Socket << time;
        Socket << count;
        Socket.Flush();
        // A refused second request leaves the first one standing: keep the
        // larger count so that its block is still accepted.
        auto outstanding = OutstandingReads.find(handle);
        if (outstanding == OutstandingReads.end())
            OutstandingReads[handle] = count;
        else if (count > outstanding->second)
            outstanding->second = count;
        return true;
    });
}

// Takes one message, whose first word tells its kind: 0 or below is a status, above 0 the
// capability handle that opens a block. So 0 gives true with no samples, -3 gives false with
// LastStatus -3, and 12 starts the block of handle 12. A block leaves LastStatus unchanged.
bool TIECDaemon::FinishReadData(TReadData &block)
{
    return Guarded([&] {
        int word;
        Socket >> word;
        if (word <= 0) {
            block.Samples = 0;
            LastStatus = word;
            if (word != StatusOk) {
                TLog::To(Logger, TLog::ERROR,
                         [&](std::ostream &text) { text << "Error in data read [ZAVI Error: " << word << "]"; });
                return false;
            }
            LogDebug("FinishReadData read return code");
            return true;
        }
        LogDebug("FinishReadData read data");
        auto outstanding = OutstandingReads.find(word);
        if (outstanding == OutstandingReads.end())
            throw TSocketException("Data block without an outstanding request");
        // The handle word is already consumed; a non-zero Handle keeps ReadBlockHeader from
        // reading another one, which would shift all later fields.
        block.Handle = static_cast<uint32_t>(word);
        TScopedTimer timer("\033[36mDaemon Readout LOOP:\033[0;39m", "iec_daemon");
        Socket.ReadBlockHeader(block);
        // Checked between header and samples, before the buffer is grown for them.
        if (block.Samples < 0 || block.Samples > outstanding->second)
            throw TSocketException("Data block larger than its request");
        // One request allows one block, so a second block for this handle is refused unless it was
        // requested again. The count has to be used before this, as erasing invalidates the
        // iterator.
        OutstandingReads.erase(outstanding);
        Socket.ReadBlockSamples(block);
        return true;
    });
}

// Two messages answer one request: the first FinishReadData takes the status word, the second the
// block. After a refusal no block is awaited.
bool TIECDaemon::ReadData(int handle, int access, int count, const TTimestamp &time, TReadData &block)
{
    if (!RequestReadData(handle, access, count, time))
        return false;
    if (!FinishReadData(block))
        return false;
    return FinishReadData(block);
}

// Takes the next word of the stream uninterpreted; on success LastStatus stays as it was, even if
// the word is a status.
bool TIECDaemon::ReadInteger(int &value)
{
    return Guarded([&] {
        Socket >> value;
        return true;
    });
}

// Works with boolean results, so it stays outside Guarded and closes the connection itself after a
// short read. A failed write to the destination only returns false: the bytes have left the
// daemon's stream, which is still aligned.
bool TIECDaemon::ReadRawData(ASocket &destination, int count)
{
    if (count <= 0)
        return destination.PassFrom(Socket);
    std::string bytes;
    if (!Socket.Read(bytes, count)) {
        // A short read leaves the connection somewhere inside a block.
        LastStatus = StatusConnectionFailed;
        Close();
        return false;
    }
    return destination.Write(bytes);
}

bool TIECDaemon::ReadEvent(int access, int handle, const TTimestamp &time, TEventData &event, bool hold)
{
    TLog::To(Logger, TLog::DEBUG, [&](std::ostream &text) {
        text << "Event read request: access_method(" << access << "), event_id(" << handle << "), timestamp(" << time
             << "), hold(" << (hold ? "true" : "false") << ")";
    });
    return Guarded([&] {
        Socket << static_cast<int>(hold ? CMD_READ_EVENT_AND_HOLD : CMD_READ_EVENT) << access;
        if (access == ACC_TIME)
            Socket << time;
        if (access == ACC_ID)
            Socket << handle;
        if (!FlushAndReadStatus())
            return false;
        if (access == ACC_FIRST || access == ACC_NEXT)
            Socket >> event.Handle;
        Socket >> event.TriggerType >> event.TriggerHandle >> event.RelatedEvent >> event.Flags >> event.Start >>
            event.DataSize;
        return ReadEventData(event);
    });
}

// The size is checked before a field is read, so a mismatch can be skipped as a whole. Fields the
// type does not use keep their earlier values: type 3 sets Value and Duration but not Depth or
// Channel. A type without a layout here passes with size 0; with 12, the 12 bytes are dropped and
// the read fails.
bool TIECDaemon::ReadEventData(TEventData &event)
{
    const int type = event.TriggerType;
    const int size = event.DataSize;
    if (type == DsiType) {
        if (size != DsiEventSize) {
            LogError("Expecting different size of data for DSI.");
            return RejectSize(size);
        }
        Socket >> event.Value >> event.Depth >> event.Duration;
        return true;
    }
    if ((type > DsiType && type <= DigitalType) || type == ManualType) {
        if (size != ComparatorEventSize) {
            TLog::To(Logger, TLog::ERROR, [&](std::ostream &text) {
                text << "Expecting different size of data for trigger type: " << type << ". Read out size: " << size
                     << ", expecting: " << static_cast<int>(ComparatorEventSize);
            });
            return RejectSize(size);
        }
        Socket >> event.Value >> event.Duration;
        return true;
    }
    if (type == TransientType) {
        if (size != TransientEventSize) {
            LogError("Expecting different size of data for Transient.");
            return RejectSize(size);
        }
        Socket >> event.Channel >> event.Value >> event.Duration;
        return true;
    }
    if (size != 0) {
        TLog::To(Logger, TLog::ERROR, [&](std::ostream &text) {
            text << "Unknown data part of event data of trigger type: " << type;
        });
        return RejectSize(size);
    }
    return true;
}

// Failure is thrown on to the caller, as the returned int is the event id itself. A wait that
// times out counts as failure and also closes the connection.
int TIECDaemon::ReadEventNotification()
{
    try {
        int handle;
        Socket >> handle;
        return handle;
    } catch (const TSocketException &) {
        LastStatus = StatusConnectionFailed;
        Close();
        throw;
    }
}
