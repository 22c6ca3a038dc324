// The type-specific part of a trigger as it travels in CMD_WRITE_TRIGGER and
// in the reply of CMD_READ_TRIGGER: a data size, then the fields of the
// trigger type. A compound trigger's expression goes as byte code: one byte
// per operation code, each code 4 followed by a trigger handle as int.
#include "protocol/client/TIECDaemon.h"

#include <sstream>

#include "core/TLog.h"
#include "protocol/client/TTriggerData.h"

static const char *const Logger = "cv2app.protocol.client.iec_daemon";
// The one code that carries an operand. The length count and the send loop in WriteTriggerCompound
// and the parser in ReadTriggerCompound must agree on it, or the size announced no longer matches
// the bytes.
static constexpr int OperandCode = 4;
// The double that closes the compound data, and so the smallest size a compound reply may
// announce.
static constexpr int HoldoffSize = 8;

namespace {

// Data sizes of the fixed-size types.
enum : int {
    // Each size counts the payload without the size field itself: DSI is five doubles, 5 * 8 = 40;
    // Level is a 4-byte slope and three doubles, 4 + 24 = 28; the delta types have two doubles,
    // 16. A new field changes the size, the writer and the reader together.
    DsiSize = 40, LevelSize = 28, DeltaSize = 16, TimestampSize = 16, TransientSize = 24, ManualSize = 8
};

}  // namespace

void TIECDaemon::WriteTriggerData(const TTriggerData &trigger)
{
    switch (trigger.Type) {
    case TTriggerData::Dsi: WriteTriggerDSI(trigger); return;
    case TTriggerData::Level: WriteTriggerLevel(trigger); return;
    case TTriggerData::SignalForm: WriteTriggerSignalForm(trigger); return;
    case TTriggerData::Phase: WriteTriggerPhase(trigger); return;
    case TTriggerData::SlewRate: WriteTriggerSlewRate(trigger); return;
    case TTriggerData::Time: WriteTriggerTimestamp(trigger); return;
    case TTriggerData::Compound: WriteTriggerCompound(trigger); return;
    case TTriggerData::SignalFormChange: WriteTriggerSignalFormChange(trigger); return;
    case TTriggerData::Digital: WriteTriggerDigital(trigger); return;
    case TTriggerData::Transient: WriteTriggerTransient(trigger); return;
    case TTriggerData::Manual: WriteTriggerManual(trigger); return;
    }
    LogError("Unknown trigger specified, check TRIG_* in pq_protocol.");
}

// Mirrors WriteTriggerData for a reply. trigger.Type must already be set, since it selects the
// layout and no type is taken from the stream here.
bool TIECDaemon::ReadTriggerData(TTriggerData &trigger)
{
    switch (trigger.Type) {
    case TTriggerData::Dsi: return ReadTriggerDSI(trigger);
    case TTriggerData::Level: return ReadTriggerLevel(trigger);
    case TTriggerData::SignalForm: return ReadTriggerSignalForm(trigger);
    case TTriggerData::Phase: return ReadTriggerPhase(trigger);
    case TTriggerData::SlewRate: return ReadTriggerSlewRate(trigger);
    case TTriggerData::Time: return ReadTriggerTimestamp(trigger);
    case TTriggerData::Compound: return ReadTriggerCompound(trigger);
    case TTriggerData::SignalFormChange: return ReadTriggerSignalFormChange(trigger);
    case TTriggerData::Digital: return ReadTriggerDigital(trigger);
    case TTriggerData::Transient: return ReadTriggerTransient(trigger);
    case TTriggerData::Manual: return ReadTriggerManual(trigger);
    }
    LogError("Unknown trigger specified, check TRIG_* in pq_protocol.");
    // The reply still carries its data size: consume what it announces so
    // the connection stays in step.
    int size;
    Socket >> size;
    return RejectSize(size);
}

void TIECDaemon::WriteTriggerDSI(const TTriggerData &t)
{
    Socket << static_cast<int>(DsiSize);
    const TDsiParameters &d = t.DsiData;
    // The list order is the wire order and must stay the same as in ReadTriggerDSI, as no field
    // carries a tag.
    for (double value : {d.Level, d.Hysteresis, d.Rated, d.Limit, d.Holdoff})
        WriteDouble(value);
}

void TIECDaemon::WriteTriggerLevel(const TTriggerData &t)
{
    // The slope travels first, although the daemon's record holds it last.
    const TLevelParameters &l = t.LevelData;
    Socket << static_cast<int>(LevelSize) << l.Slope;
    for (double value : {l.Amount, l.Hysteresis, l.Holdoff})
        WriteDouble(value);
}

// Shared by the signal form, phase, slew rate and signal form change triggers, whose data have the
// same layout: two doubles, Delta first.
void TIECDaemon::WriteTriggerDelta(const TDeltaParameters &delta)
{
    Socket << static_cast<int>(DeltaSize);
    WriteDouble(delta.Delta);
    WriteDouble(delta.Holdoff);
}

void TIECDaemon::WriteTriggerSignalForm(const TTriggerData &t)
{
    WriteTriggerDelta(t.SignalFormData);
}

void TIECDaemon::WriteTriggerPhase(const TTriggerData &t)
{
    WriteTriggerDelta(t.PhaseData);
}

void TIECDaemon::WriteTriggerSlewRate(const TTriggerData &t)
{
    WriteTriggerDelta(t.SlewRateData);
}

void TIECDaemon::WriteTriggerSignalFormChange(const TTriggerData &t)
{
    WriteTriggerDelta(t.SignalFormChangeData);
}

void TIECDaemon::WriteTriggerTimestamp(const TTriggerData &t)
{
    const TTimestamp &start = t.TimeData.Start;
    const TTimestamp &repetition = t.TimeData.Repetition;
    TLog::To(Logger, TLog::DEBUG, [&](std::ostream &text) {
        text << "Time trigger set at: " << start << ", Time repetition: " << repetition;
    });
    Socket << static_cast<int>(TimestampSize) << start << repetition;
}

// Walks the operands twice: the size precedes the byte code on the wire, so the first pass only
// counts and the second sends.
void TIECDaemon::WriteTriggerCompound(const TTriggerData &t)
{
    const std::vector<int32_t> &operands = t.CompoundData.Operands;
    int codeLength = 0;
    // Operands {4, 7, 1} count 1 + 4 for the code 4 and its handle 7, then 1 for the code 1:
    // codeLength is 6 and the size 14.
    for (std::size_t i = 0; i < operands.size(); ++i) {
        ++codeLength;
        if (operands[i] == OperandCode) {
            codeLength += 4;
            // Skips the handle, which is already counted; a handle that happens to be 4 would
            // otherwise be taken for another code.
            ++i;
        }
    }
    const int size = codeLength + HoldoffSize;
    Socket << size;
    TLog::To(Logger, TLog::DEBUG, [&](std::ostream &text) { text << "Compound data size: " << size; });
    for (std::size_t i = 0; i < operands.size(); ++i) {
        const int32_t code = operands[i];
        TLog::To(Logger, TLog::DEBUG, [&](std::ostream &text) { text << "Operator: " << code; });
        // The cast selects the one-byte overload; the int32_t itself would go out as four bytes
        // and break the announced length.
        Socket << static_cast<unsigned char>(code);
        if (code == OperandCode) {
            // A list that ends right after a code 4 still sends a handle, so
            // the byte code is as long as the size announced.
            const int32_t handle = i + 1 < operands.size() ? operands[++i] : 0;
            TLog::To(Logger, TLog::DEBUG, [&](std::ostream &text) { text << "Operand:  " << handle; });
            Socket << handle;
        }
    }
    TLog::To(Logger, TLog::DEBUG,
             [&](std::ostream &text) { text << "Writing Compound HoldOff: " << t.CompoundData.Holdoff; });
    // Goes last because the reader takes everything before the final 8 bytes as byte code.
    WriteDouble(t.CompoundData.Holdoff);
}

void TIECDaemon::WriteTriggerDigital(const TTriggerData &)
{
    LogError("WriteTriggerDigital is not implemented yet.");
}

void TIECDaemon::WriteTriggerTransient(const TTriggerData &t)
{
    const TTransientParameters &p = t.TransientData;
    TLog::To(Logger, TLog::DEBUG, [&](std::ostream &text) {
        text << "Transient: level(" << p.Level << "), pretrigger(" << p.Pretrigger << "), holdoff(" << p.Holdoff
             << ")";
    });
    Socket << static_cast<int>(TransientSize);
    WriteDouble(p.Level);
    WriteDouble(p.Pretrigger);
    WriteDouble(p.Holdoff);
}

void TIECDaemon::WriteTriggerManual(const TTriggerData &t)
{
    TLog::To(Logger, TLog::DEBUG,
             [&](std::ostream &text) { text << "Manual: holdoff(" << t.ManualData.Holdoff << ")"; });
    Socket << static_cast<int>(ManualSize);
    WriteDouble(t.ManualData.Holdoff);
}

// Checks the size field before any data field is read. On a mismatch the announced size goes to
// RejectSize, so the caller must not read the data fields itself.
bool TIECDaemon::ReadTriggerSize(int expected, const char *name)
{
    int size;
    Socket >> size;
    if (size == expected)
        return true;
    TLog::To(Logger, TLog::ERROR,
             [&](std::ostream &text) { text << "Invalid size (" << size << ") of " << name << " specific data"; });
    return RejectSize(size);
}

bool TIECDaemon::ReadTriggerDSI(TTriggerData &t)
{
    if (!ReadTriggerSize(DsiSize, "DSI"))
        return false;
    TDsiParameters &d = t.DsiData;
    // Reached only with a matching size, so a rejected reply leaves the old DSI values in place.
    Socket >> d.Level >> d.Hysteresis >> d.Rated >> d.Limit >> d.Holdoff;
    return true;
}

bool TIECDaemon::ReadTriggerLevel(TTriggerData &t)
{
    if (!ReadTriggerSize(LevelSize, "Level"))
        return false;
    TLevelParameters &l = t.LevelData;
    Socket >> l.Slope >> l.Amount >> l.Hysteresis >> l.Holdoff;
    return true;
}

// Reads the layout that WriteTriggerDelta sends; name only tells the four trigger types apart in
// the error log.
bool TIECDaemon::ReadTriggerDelta(TDeltaParameters &delta, const char *name)
{
    if (!ReadTriggerSize(DeltaSize, name))
        return false;
    Socket >> delta.Delta >> delta.Holdoff;
    return true;
}

bool TIECDaemon::ReadTriggerSignalForm(TTriggerData &t)
{
    return ReadTriggerDelta(t.SignalFormData, "SignalForm");
}

bool TIECDaemon::ReadTriggerPhase(TTriggerData &t)
{
    return ReadTriggerDelta(t.PhaseData, "Phase");
}

bool TIECDaemon::ReadTriggerSlewRate(TTriggerData &t)
{
    return ReadTriggerDelta(t.SlewRateData, "SlewRate");
}

bool TIECDaemon::ReadTriggerSignalFormChange(TTriggerData &t)
{
    return ReadTriggerDelta(t.SignalFormChangeData, "SignalFormChange");
}

bool TIECDaemon::ReadTriggerTimestamp(TTriggerData &t)
{
    if (!ReadTriggerSize(TimestampSize, "Timestamp"))
        return false;
    Socket >> t.TimeData.Start >> t.TimeData.Repetition;
    return true;
}

bool TIECDaemon::ReadTriggerTransient(TTriggerData &t)
{
    if (!ReadTriggerSize(TransientSize, "Transient"))
        return false;
    Socket >> t.TransientData.Level >> t.TransientData.Pretrigger >> t.TransientData.Holdoff;
    return true;
}

bool TIECDaemon::ReadTriggerManual(TTriggerData &t)
{
    if (!ReadTriggerSize(ManualSize, "Manual"))
        return false;
    Socket >> t.ManualData.Holdoff;
    return true;
}

// Parses byte code of variable length, so it checks limits instead of one fixed size and then
// counts the bytes down. Codes and handles end up in one flat list, the form that
// WriteTriggerCompound takes.
bool TIECDaemon::ReadTriggerCompound(TTriggerData &t)
{
    int size;
    Socket >> size;
    // A size of 8 is valid and means an empty expression. The lower limit keeps remaining from
    // going negative, the upper one bounds how far the list can grow.
    if (size < HoldoffSize || size > MaxTypeSpecificSize) {
        TLog::To(Logger, TLog::ERROR,
                 [&](std::ostream &text) { text << "Invalid size (" << size << ") of Compound specific data"; });
        return RejectSize(size);
    }
    int remaining = size - HoldoffSize;
    std::vector<int32_t> &operands = t.CompoundData.Operands;
    std::size_t at = 0;
    auto store = [&](int32_t value) {
        if (at < operands.size())
            operands[at] = value;
        else
            operands.push_back(value);
        ++at;
    };
    // For size 14 remaining starts at 6: the code 4 leaves 5, its handle leaves 1 and a code 1
    // leaves 0.
    while (remaining > 0) {
        unsigned char code;
        Socket >> code;
        --remaining;
        store(code);
        if (code != OperandCode)
            continue;
        if (remaining < 4) {
            // The handle would cross the announced length.
            LogError("Operand crosses the end of the Compound specific data");
            // The code byte is already consumed, so only the rest is handed over: with size 11,
            // remaining is 3, the code 4 leaves 2, and 2 + 8 = 10 bytes are still unread.
            return RejectSize(remaining + HoldoffSize);
        }
        int handle;
        Socket >> handle;
        remaining -= 4;
        store(handle);
    }
    // remaining is exactly 0 here, as a handle is read only when its 4 bytes fit, so the next 8
    // bytes are the holdoff.
    Socket >> t.CompoundData.Holdoff;
    TLog::To(Logger, TLog::DEBUG,
             [&](std::ostream &text) { text << "Read Compound HoldOff: " << t.CompoundData.Holdoff; });
    return true;
}

bool TIECDaemon::ReadTriggerDigital(TTriggerData &)
{
    LogError("ReadTriggerDigital is not implemented yet.");
    int size;
    Socket >> size;
    return RejectSize(size);
}
