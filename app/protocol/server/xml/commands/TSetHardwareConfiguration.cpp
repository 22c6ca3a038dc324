/*
 * Collects the channel settings of one request and turns them into a probe change supervisor. The
 * setters named in the table fill Configuration, Matrix and Couplings while the request is read;
 * the id, row and col setters only move an index, which the following value setter uses. Process
 * then adds the stored instrument probe values, derives the DC mask and swaps the supervisor on
 * the "probe" handler. An index out of range is remembered in IndexRefused, so the request is
 * refused as a whole before the handler is touched.
 */
#include "protocol/server/xml/commands/TSetHardwareConfiguration.h"

#include <bitset>
#include <cstdio>

#include "core/NumberConversion.h"
#include "core/TLog.h"
#include "database/optimized_sqlite/ISecurityDatabase.h"
#include "handlers/IHandler.h"
#include "handlers/TProbeChangeHandlee.h"
#include "handlers/TSetTimeoutData.h"

namespace {

const char *const Logger = "cv2app.protocol.server.xml.commands.set_hardware_configuration";

// Only lengthens a list, so values given earlier survive whatever order the ids come in. Skipped
// places take the filler: offset id 3 on an empty list gives four entries, the first three 0.0.
template <class Value> void GrowTo(std::vector<Value> &values, std::size_t size, const Value &filler)
{
    if (values.size() < size)
        values.resize(size, filler);
}

} // namespace

// An id, row or col attribute has to be handled before the value it belongs to, because the value
// setter writes at the index held at that moment. A value without its own attribute lands on the
// index left by the previous one, or on 0 at the start.
template <>
const TFunctionHashTable<TSetHardwareConfiguration>::TEntry TFunctionHashTable<TSetHardwareConfiguration>::Table[] = {
    {"/command/description", &TSetHardwareConfiguration::SetDescription},
    {"/command/mask", &TSetHardwareConfiguration::SetMask},
    {"/command/channels", &TSetHardwareConfiguration::SetChannels},
    {"/command/offsets/value@id", &TSetHardwareConfiguration::SetOffsetIndex},
    {"/command/offsets/value", &TSetHardwareConfiguration::SetOffset},
    {"/command/scales/value@id", &TSetHardwareConfiguration::SetScaleIndex},
    {"/command/scales/value", &TSetHardwareConfiguration::SetScale},
    {"/command/matrix/value@row", &TSetHardwareConfiguration::SetMatrixRow},
    {"/command/matrix/value@col", &TSetHardwareConfiguration::SetMatrixColumn},
    {"/command/matrix/value", &TSetHardwareConfiguration::SetMatrixValue},
    {"/command/probe_types/value@id", &TSetHardwareConfiguration::SetProbeTypeIndex},
    {"/command/probe_types/value", &TSetHardwareConfiguration::SetProbeType},
    {"/command/coupling/value@id", &TSetHardwareConfiguration::SetCouplingIndex},
    {"/command/coupling/value", &TSetHardwareConfiguration::SetCoupling},
    {"/command/transient_sample_rate", &TSetHardwareConfiguration::SetTransientSampleRate},
    {"/command/probe_change_timeout", &TSetHardwareConfiguration::SetProbeChangeTimeout},
    {nullptr, nullptr},
};

// "f3" gives 4 + 2 = 6, and "0x0f" gives 4 because the "x" adds nothing. SetMask sizes the offset
// and scale lists with this count.
int TSetHardwareConfiguration::CountMaskChannels(const std::string &mask)
{
    int count = 0;
    for (char digit : mask) {
        unsigned value = 0;
        if (digit >= '0' && digit <= '9')
            value = static_cast<unsigned>(digit - '0');
        else if (digit >= 'a' && digit <= 'f')
            value = static_cast<unsigned>(digit - 'a' + 10);
        else if (digit >= 'A' && digit <= 'F')
            value = static_cast<unsigned>(digit - 'A' + 10);
        count += static_cast<int>(std::bitset<4>(value).count());
    }
    return count;
}

// Couplings {1, 0, 1, 1} set bits 0, 2 and 3, which is 13 or "d"; with the mask "00ff" the result
// is "000d". Text longer than the mask is not cut.
std::string TSetHardwareConfiguration::BuildDcMask(const std::vector<int32_t> &couplings, const std::string &mask)
{
    uint32_t bits = 0;
    // The bound of 32 keeps the shift below inside the width of bits; shifting a 32-bit value by
    // 32 or more is undefined.
    for (std::size_t channel = 0; channel < couplings.size() && channel < 32; ++channel)
        if (couplings[channel] != 0)
            bits |= 1u << channel;
    // A 32-bit value prints as at most 8 hexadecimal digits, so 16 characters also hold the
    // terminator.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%x", bits);
    std::string text = digits;
    if (text.size() < mask.size())
        text.insert(0, mask.size() - text.size(), '0');
    return text;
}

// Text that does not convert leaves the index where it was. A negative number wraps on the cast,
// "-1" to 4294967295, and is then caught by the range check in Acceptable.
void TSetHardwareConfiguration::SetIndex(uint32_t &index, const char *text, int length)
{
    int32_t value = 0;
    if (TextToInt(text, length, &value))
        index = static_cast<uint32_t>(value);
}

// Every value setter with an index asks here before it grows a list, which bounds the memory a
// request can claim and keeps index + 1 from wrapping to 0.
bool TSetHardwareConfiguration::Acceptable(uint32_t index)
{
    if (index < MaximumIndex)
        return true;
    // Only the first refusal is logged; the flag is never reset, so later valid indexes do not
    // rescue the request.
    if (!IndexRefused)
        TLog::To(Logger, TLog::ERROR, [index](std::ostream &out) {
            out << "Index " << index << " is out of range, at most " << MaximumIndex - 1 << " accepted";
        });
    IndexRefused = true;
    return false;
}

void TSetHardwareConfiguration::SetMask(const char *text, int length)
{
    Configuration.Mask.assign(text, length);
    const int channels = CountMaskChannels(Configuration.Mask);
    // Without any channel the lists keep their size, while the mask text stays stored and the
    // command goes on.
    if (channels == 0) {
        TLog::To(Logger, TLog::ERROR,
                 [](std::ostream &out) { out << "Got 0 sofware channels from interconnection mask"; });
        return;
    }
    // Entries already present keep their values, but those beyond the channel count are dropped.
    // For the mask "0f" both lists end up with four entries, new ones being neutral: offset 0,
    // scale 1.
    Configuration.Offsets.resize(channels, 0.0);
    Configuration.Scales.resize(channels, 1.0);
}

void TSetHardwareConfiguration::SetChannels(const char *text, int length)
{
    TextToInt(text, length, &Configuration.Channels);
}

void TSetHardwareConfiguration::SetOffset(const char *text, int length)
{
    if (!Acceptable(OffsetIndex))
        return;
    GrowTo(Configuration.Offsets, OffsetIndex + 1, 0.0);
    TextToDouble(text, length, &Configuration.Offsets[OffsetIndex]);
}

void TSetHardwareConfiguration::SetScale(const char *text, int length)
{
    if (!Acceptable(ScaleIndex))
        return;
    GrowTo(Configuration.Scales, ScaleIndex + 1, 0.0);
    TextToDouble(text, length, &Configuration.Scales[ScaleIndex]);
}

// Rows grow independently and may differ in length. Row 2, column 1 on an empty matrix leaves rows
// 0 and 1 empty and makes row 2 two entries long.
void TSetHardwareConfiguration::SetMatrixValue(const char *text, int length)
{
    if (!Acceptable(MatrixRow) || !Acceptable(MatrixColumn))
        return;
    GrowTo(Matrix, MatrixRow + 1, std::vector<double>());
    GrowTo(Matrix[MatrixRow], MatrixColumn + 1, 0.0);
    TextToDouble(text, length, &Matrix[MatrixRow][MatrixColumn]);
}

void TSetHardwareConfiguration::SetProbeType(const char *text, int length)
{
    if (!Acceptable(ProbeTypeIndex))
        return;
    GrowTo(Configuration.ProbeTypes, ProbeTypeIndex + 1, std::string());
    Configuration.ProbeTypes[ProbeTypeIndex].assign(text, length);
}

// An unknown coupling is logged and skipped without failing the command. Channels that are skipped
// over count as AC, since the filler is 0.
void TSetHardwareConfiguration::SetCoupling(const char *text, int length)
{
    const std::string coupling(text, length);
    if (coupling != "AC" && coupling != "DC") {
        TLog::To(Logger, TLog::ERROR,
                 [&](std::ostream &out) { out << "Invalid coupling: " << coupling << ". Expecting AC or DC"; });
        return;
    }
    if (!Acceptable(CouplingIndex))
        return;
    GrowTo(Couplings, CouplingIndex + 1, 0);
    Couplings[CouplingIndex] = coupling == "DC" ? 1 : 0;
}

void TSetHardwareConfiguration::SetTransientSampleRate(const char *text, int length)
{
    TextToDouble(text, length, &Configuration.TransientSampleRate);
}

void TSetHardwareConfiguration::SetProbeChangeTimeout(const char *text, int length)
{
    TextToInt(text, length, &ProbeChangeTimeout);
}

// Builds one key per entry from the name and the position, such as "InstrumentProbeOffset0", so
// the caller must size the list first. A missing key or a missing database keeps the default and
// leads to a single warning for the whole list.
void TSetHardwareConfiguration::LoadInstrumentProbeList(const char *name, std::vector<double> &values)
{
    bool complete = true;
    for (std::size_t index = 0; index < values.size(); ++index) {
        std::string text;
        if (SecurityDatabase == nullptr || !SecurityDatabase->GetDataValue(name + std::to_string(index), text)) {
            complete = false;
            continue;
        }
        // A text that does not convert keeps the default.
        StringToDouble(text, &values[index]);
    }
    if (!complete)
        TLog::To(Logger, TLog::WARN,
                 [name](std::ostream &out) { out << "Unable to get " << name << " from security database. "; });
}

// The probe lists follow the lengths of Offsets and Scales, so this has to run after the request
// is read. With four offsets, keys 0 to 3 are looked up; the transient lists are sized to 4
// regardless of the mask.
void TSetHardwareConfiguration::LoadInstrumentProbeValues()
{
    Configuration.ProbeOffsets.resize(Configuration.Offsets.size(), 0.0);
    Configuration.ProbeScales.resize(Configuration.Scales.size(), 1.0);
    Configuration.TransientOffsetsLow.resize(4, 0.0);
    Configuration.TransientOffsetsHigh.resize(4, 0.0);
    Configuration.TransientScales.resize(4, 1.0);
    LoadInstrumentProbeList("InstrumentProbeOffset", Configuration.ProbeOffsets);
    LoadInstrumentProbeList("InstrumentProbeScale", Configuration.ProbeScales);
    LoadInstrumentProbeList("InstrumentProbeTransientOffsetLo", Configuration.TransientOffsetsLow);
    LoadInstrumentProbeList("InstrumentProbeTransientOffsetHi", Configuration.TransientOffsetsHigh);
    LoadInstrumentProbeList("InstrumentProbeTransientScale", Configuration.TransientScales);
    std::string text;
    if (SecurityDatabase != nullptr && SecurityDatabase->GetDataValue("InstrumentProbeTransientFrequencyLo", text))
        StringToDouble(text, &Configuration.TransientFrequencyLow);
    if (SecurityDatabase != nullptr && SecurityDatabase->GetDataValue("InstrumentProbeTransientFrequencyHi", text))
        StringToDouble(text, &Configuration.TransientFrequencyHigh);
}

bool TSetHardwareConfiguration::InstallProbeChangeHandlee()
{
    IHandler *handler = TConfiguration::Instance()->GetHandler("probe");
    if (handler == nullptr) {
        TLog::To(Logger, TLog::ERROR, [](std::ostream &out) { out << "Unable to set probe change handlee"; });
        return false;
    }
    // A null handlee with time-out -1 takes the previous supervisor off. This comes before the
    // installation, so if the new one is then refused, the handler is left without either.
    TSetTimeoutData removal(nullptr, -1);
    if (!handler->ExecuteCommand(&removal)) {
        TLog::To(Logger, TLog::DEBUG, [](std::ostream &out) { out << "Unable to reset probe change handlee"; });
        return false;
    }
    // The matrix is gathered apart and joins the record only here, so it must be copied before the
    // supervisor is built from Configuration.
    Configuration.Matrix = Matrix;
    auto *supervisor = new TProbeChangeHandlee(Configuration);
    TSetTimeoutData installation(supervisor, ProbeChangeTimeout);
    if (!handler->ExecuteCommand(&installation)) {
        TLog::To(Logger, TLog::ERROR, [](std::ostream &out) { out << "Unable to set probe change handlee"; });
        // The handler did not accept the supervisor, so it is still owned here. After a success it
        // must not be deleted in this method.
        delete supervisor;
        return false;
    }
    return true;
}

bool TSetHardwareConfiguration::Process(IExecutionContext *, int &code, std::string &)
{
    // Set ahead of the checks so that each false return below carries the same code.
    code = FailureCode;
    // Checked before anything is loaded or removed, which leaves the running supervisor in place.
    if (IndexRefused)
        return false;
    LoadInstrumentProbeValues();
    Configuration.DcMask = BuildDcMask(Couplings, Configuration.Mask);
    return InstallProbeChangeHandlee();
}

void TSetHardwareConfiguration::WriteReply(IExecutionContext *, std::ostream &reply)
{
    reply << "      <success/>\n";
}
