// Creation, lifetime, the shared exchange rules and the configuration and
// registration commands of the daemon client.
#include "protocol/client/TIECDaemon.h"

#include "core/TLog.h"
#include "core/TNamedSubjects.h"
#include "core/TSubjectChanges.h"
#include "pq_wire.h"
#include "protocol/client/TCapabilityData.h"
#include "protocol/client/TConfigureData.h"
#include "protocol/client/TDaemonFlags.h"
#include "protocol/client/TDummyIECDaemon.h"
#include "protocol/client/TIECDaemonStatus.h"
#include "protocol/client/TInterconnectionTableData.h"
#include "protocol/client/TTransientConfigurationData.h"
#include "protocol/client/TTriggerData.h"

static const char *const Logger = "cv2app.protocol.client.iec_daemon";
static constexpr std::size_t TransientChannels = 4;

TSubject &TIECDaemon::Subject = TNamedSubjects::Zavi;

// Catches only TSocketException, which the socket throws when creating, connecting or setting the
// time-outs fails. The fallback is an object too, so the caller has something to use and delete in
// both cases; any other exception passes through.
IIECDaemon *TIECDaemon::Create(const std::string &socketPath)
{
    try {
        return new TIECDaemon(socketPath);
    } catch (const TSocketException &) {
        TLog::To(Logger, TLog::FATAL,
                 [](std::ostream &text) { text << "Unable to connect to IEC daemon, is it running?"; });
        return new TDummyIECDaemon();
    }
}

// Socket connects in the initialiser list, so a failed connection leaves before the body runs:
// observers hear Created only for a connected client, and no Destroyed follows, because the
// destructor of an unfinished object does not run.
TIECDaemon::TIECDaemon(const std::string &socketPath) : Socket(socketPath)
{
    Subject.Notify(TSubjectChanges::Created);
}

// Members are destroyed after the body, so observers are told while Socket and LastStatus still
// exist.
TIECDaemon::~TIECDaemon()
{
    Subject.Notify(TSubjectChanges::Destroyed);
}

void TIECDaemon::LogError(const std::string &text)
{
    TLog::To(Logger, TLog::ERROR, [&](std::ostream &out) { out << text; });
}

void TIECDaemon::LogDebug(const std::string &text)
{
    TLog::To(Logger, TLog::DEBUG, [&](std::ostream &out) { out << text; });
}

// Common end of a broken exchange; the false result goes through Guarded straight to the caller.
// The outstanding counts are dropped with the connection, since no block can arrive on it any
// more.
bool TIECDaemon::Failed(const TSocketException &failure)
{
    TLog::To(Logger, TLog::ERROR, [&](std::ostream &text) { text << "ZAVI Socket Exception: " << failure.what(); });
    LastStatus = StatusConnectionFailed;
    // What the daemon may still send belongs to the failed exchange.
    Socket.Close();
    OutstandingReads.clear();
    return false;
}

// A non-zero word is an ordinary refusal: it stays in LastStatus, the caller reads no further
// fields and the connection remains open. Only a failed read throws.
bool TIECDaemon::ReadStatusWord()
{
    Socket >> LastStatus;
    return LastStatus == StatusOk;
}

// Must come after the last request field: the answer is awaited here, and anything appended later
// would start the next request.
bool TIECDaemon::FlushAndReadStatus()
{
    Socket.Flush();
    return ReadStatusWord();
}

// Keeps the stream aligned after a reply part that cannot be used. An announced 40 bytes are read
// and dropped, so the next reply starts at the right place; -1 or 65537 throws, so callers must
// run inside Guarded. The range check has to precede the cast, which would turn -1 into a huge
// size.
bool TIECDaemon::RejectSize(int size)
{
    if (size < 0 || size > MaxTypeSpecificSize)
        throw TSocketException("Invalid size of reply data");
    Socket.Discard(static_cast<std::size_t>(size));
    LastStatus = StatusReplySizeMismatch;
    return false;
}

void TIECDaemon::WriteDouble(double value)
{
    Socket << value;
}

// Both masks need the same length, because only the channel mask's length is sent. A
// four-character channel mask gives the command, 4, four bytes, a zero byte, the DC mask, a zero
// byte and Channels, then the offsets and the matrix as doubles. No count precedes these two
// lists.
bool TIECDaemon::WriteInterconnectionTable(const TInterconnectionTableData &table)
{
    return Guarded([&] {
        // The daemon reads the DC mask with the channel mask's length.
        Socket << static_cast<int>(CMD_WRITE_INTERCONNECTION) << static_cast<unsigned int>(table.ChannelMask.size())
               << table.ChannelMask << '\0' << table.DcMask << '\0' << table.Channels;
        for (double offset : table.Offsets)
            WriteDouble(offset);
        for (double element : table.Matrix)
            WriteDouble(element);
        return FlushAndReadStatus();
    });
}

// The capability's record travels in the daemon's own wire layout.
static void PutCapabilitySpec(TIECDaemonSocket &socket, const TCapabilityData &c)
{
    // Positional initialisation: the order must follow the field order of capability_spec_t, or
    // values land in the wrong fields.
    capability_spec_t spec = {c.Channel,   c.Type,         c.Flags,      c.SubIndex0, c.SubIndex1,
                              c.FreeStart, c.FreeInterval, c.BufferSize, c.BufferTime};
    unsigned char bytes[WIRE_CAPABILITY_SPEC];
    pq_put_capability_spec(bytes, &spec);
    // The explicit length keeps zero bytes in the record; a string built from the pointer alone
    // would end at the first one.
    socket.Put(std::string(reinterpret_cast<const char *>(bytes), sizeof bytes));
}

// The whole record is read before it is decoded, so a short read throws with c untouched. The
// handle is not part of the record; ReadCapability takes it separately.
static void TakeCapabilitySpec(TIECDaemonSocket &socket, TCapabilityData &c)
{
    unsigned char bytes[WIRE_CAPABILITY_SPEC];
    socket.Take(bytes, sizeof bytes);
    capability_spec_t spec;
    pq_get_capability_spec(bytes, &spec);
    c.Channel = spec.ch;
    c.Type = spec.cap;
    c.Flags = spec.flags;
    c.SubIndex0 = spec.subidx0;
    c.SubIndex1 = spec.subidx1;
    c.FreeStart = spec.free_start;
    c.FreeInterval = spec.free_interval;
    c.BufferSize = spec.bufsize;
    c.BufferTime = spec.buftime;
}

bool TIECDaemon::RegisterCapability(const TCapabilityData &capability, int &handle)
{
    if (!RequestRegisterCapability(capability))
        return false;
    return FinishRegisterCapability(handle);
}

// True means only that the request has left. Each success needs its FinishRegisterCapability
// before another command reads from this connection, as that command would take this answer's
// first word for its own status.
bool TIECDaemon::RequestRegisterCapability(const TCapabilityData &c)
{
    return Guarded([&] {
        Socket << static_cast<int>(CMD_WRITE_CAPABILITY);
        PutCapabilitySpec(Socket, c);
        Socket.Flush();
        return true;
    });
}

// A refusal carries no handle: after a non-zero status nothing more is read and the argument keeps
// its value.
bool TIECDaemon::FinishRegisterCapability(int &handle)
{
    return Guarded([&] {
        if (!ReadStatusWord())
            return false;
        Socket >> handle;
        return true;
    });
}

// The access method shapes both directions: ACC_ID adds the handle to the request, while ACC_FIRST
// and ACC_NEXT bring one back ahead of the record. With other methods c.Handle keeps its old
// value.
bool TIECDaemon::ReadCapability(int handle, int access, TCapabilityData &c)
{
    return Guarded([&] {
        Socket << static_cast<int>(CMD_READ_CAPABILITY) << access;
        if (access == ACC_ID)
            Socket << handle;
        if (!FlushAndReadStatus())
            return false;
        if (access == ACC_FIRST || access == ACC_NEXT)
            Socket >> c.Handle;
        TakeCapabilitySpec(Socket, c);
        return true;
    });
}

bool TIECDaemon::RegisterTrigger(const TTriggerData &trigger, int &handle)
{
    if (!RequestRegisterTrigger(trigger))
        return false;
    return FinishRegisterTrigger(handle);
}

// The fixed fields go first and the type-specific part last, all in one flush. ReadTrigger takes
// the fixed fields in the same order, so both must change together.
bool TIECDaemon::RequestRegisterTrigger(const TTriggerData &t)
{
    TLog::To(Logger, TLog::DEBUG, [&](std::ostream &text) {
        text << "Requesting trigger type: " << t.Type << "; Time window: " << t.Begin << "; " << t.End;
    });
    return Guarded([&] {
        Socket << static_cast<int>(CMD_WRITE_TRIGGER) << t.Type << t.Channel << t.Capability << t.Action << t.Flags
               << t.SubIndex0 << t.SubIndex1 << t.Begin << t.End;
        WriteTriggerData(t);
        Socket.Flush();
        return true;
    });
}

// A trigger's answer has the same form as a capability's: a status word and, after 0, the handle.
bool TIECDaemon::FinishRegisterTrigger(int &handle)
{
    return FinishRegisterCapability(handle);
}

// Fills t field by field, so a false result can leave it partly changed: after a size mismatch the
// fixed fields already hold the new trigger's values.
bool TIECDaemon::ReadTrigger(int handle, int access, TTriggerData &t)
{
    return Guarded([&] {
        Socket << static_cast<int>(CMD_READ_TRIGGER) << access;
        if (access == ACC_ID)
            Socket << handle;
        if (!FlushAndReadStatus())
            return false;
        if (access == ACC_FIRST || access == ACC_NEXT)
            Socket >> t.TriggerHandle;
        Socket >> t.Type >> t.Channel >> t.Capability >> t.Action >> t.Flags >> t.SubIndex0 >> t.SubIndex1 >>
            t.Begin >> t.End;
        return ReadTriggerData(t);
    });
}

bool TIECDaemon::ReleaseResource(int handle)
{
    if (!RequestReleaseResource(handle))
        return false;
    return FinishReleaseResource();
}

// Leaves the status word unread; FinishReleaseResource has to take it before the next command.
bool TIECDaemon::RequestReleaseResource(int handle)
{
    return Guarded([&] {
        Socket << static_cast<int>(CMD_RELEASE) << handle;
        Socket.Flush();
        return true;
    });
}

bool TIECDaemon::FinishReleaseResource()
{
    return Guarded([&] { return ReadStatusWord(); });
}

bool TIECDaemon::ReadStatus(TIECDaemonStatus &status)
{
    return Guarded([&] {
        Socket << static_cast<int>(CMD_READ_STATUS);
        if (!FlushAndReadStatus())
            return false;
        Socket >> status.Version >> status.Triggers >> status.Events >> status.Capabilities;
        return true;
    });
}

// The fields travel without tags, so their order is the format; ReadConfiguration takes the same
// six in the same order.
bool TIECDaemon::WriteConfiguration(const TConfigureData &c)
{
    return Guarded([&] {
        Socket << static_cast<int>(CMD_WRITE_CONFIG) << c.Frequency << c.Mode << c.Channel << c.Windowing << c.Voltage
               << c.FlaggingMask;
        return FlushAndReadStatus();
    });
}

bool TIECDaemon::ReadConfiguration(TConfigureData &c)
{
    return Guarded([&] {
        Socket << static_cast<int>(CMD_READ_CONFIG);
        if (!FlushAndReadStatus())
            return false;
        Socket >> c.Frequency >> c.Mode >> c.Channel >> c.Windowing >> c.Voltage >> c.FlaggingMask;
        return true;
    });
}

// Wrong list sizes are logged but do not stop the command, as the request has a fixed form of the
// sample rate, four offsets and four scales. Offsets of 1.0 and 2.0 alone go out as 1.0, 2.0, 0.0,
// 0.0; a fifth value is not sent.
bool TIECDaemon::WriteTransientConfiguration(const TTransientConfigurationData &c)
{
    if (c.Offsets.size() != c.Scales.size())
        LogError("Number of offsets and scale factors differ!");
    if (c.Offsets.size() != TransientChannels)
        TLog::To(Logger, TLog::ERROR, [](std::ostream &text) {
            text << "IEC Daemon can handle only " << TransientChannels << " scales/offsets!";
        });
    return Guarded([&] {
        Socket << static_cast<int>(CMD_WRITE_TN_CONFIG) << c.SampleRate;
        // Missing values go as 0.0; nothing past a list is read.
        for (std::size_t i = 0; i < TransientChannels; ++i)
            WriteDouble(i < c.Offsets.size() ? c.Offsets[i] : 0.0);
        for (std::size_t i = 0; i < TransientChannels; ++i)
            WriteDouble(i < c.Scales.size() ? c.Scales[i] : 0.0);
        return FlushAndReadStatus();
    });
}

bool TIECDaemon::ReadTransientConfiguration(TTransientConfigurationData &c)
{
    return Guarded([&] {
        Socket << static_cast<int>(CMD_READ_TN_CONFIG);
        if (!FlushAndReadStatus())
            return false;
        Socket >> c.SampleRate;
        // The lists only grow, which makes the indexing below valid; entries past the fourth keep
        // their old values.
        if (c.Offsets.size() < TransientChannels)
            c.Offsets.resize(TransientChannels, 0.0);
        if (c.Scales.size() < TransientChannels)
            c.Scales.resize(TransientChannels, 0.0);
        for (std::size_t i = 0; i < TransientChannels; ++i)
            Socket >> c.Offsets[i];
        for (std::size_t i = 0; i < TransientChannels; ++i)
            Socket >> c.Scales[i];
        return true;
    });
}

bool TIECDaemon::DumpEN50160()
{
    return Guarded([&] {
        Socket << static_cast<int>(CMD_DUMP_EN50160) << static_cast<int>(PQ_DUMP_CONFIRM_WORD0)
               << static_cast<int>(PQ_DUMP_CONFIRM_WORD1);
        return FlushAndReadStatus();
    });
}

bool TIECDaemon::WriteSystemConfiguration(const TDaemonFlags &flags)
{
    return Guarded([&] {
        Socket << static_cast<int>(CMD_WRITE_SYS_CONFIG) << static_cast<unsigned int>(flags.GetValue());
        return FlushAndReadStatus();
    });
}

bool TIECDaemon::ReadSystemConfiguration(TDaemonFlags &flags)
{
    return Guarded([&] {
        Socket << static_cast<int>(CMD_READ_SYS_CONFIG);
        if (!FlushAndReadStatus())
            return false;
        // Mirrors the write through unsigned, so the 32 bits keep their pattern, the top one
        // included.
        unsigned int value;
        Socket >> value;
        flags.SetValue(static_cast<int32_t>(value));
        return true;
    });
}

// The handle is only sent. The reply is a bare status word, so the argument keeps its value.
bool TIECDaemon::ManualTrigger(int &handle)
{
    return Guarded([&] {
        Socket << static_cast<int>(CMD_TRIGGER) << handle;
        return FlushAndReadStatus();
    });
}

std::string TIECDaemon::GetErrorString()
{
    return StatusText(LastStatus);
}

// The outstanding counts belong to requests on the connection being closed. LastStatus is left
// alone here.
void TIECDaemon::Close()
{
    Socket.Close();
    OutstandingReads.clear();
}

int TIECDaemon::GetDescriptor()
{
    return Socket.GetDescriptor();
}

bool TIECDaemon::SetTimeouts(int receiveMs, int sendMs)
{
    Socket.SetTimeouts(receiveMs, sendMs);
    return true;
}
