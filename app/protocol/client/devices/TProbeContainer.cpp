/*
 * Turns the probe strings in module 0's EEPROMs into one entry per channel and answers lookups by
 * channel. The constructor asks the EEPROM object for the channel count and reads each string;
 * ParseProbeString matches it against the pattern that object supplies, and Fill copies the groups
 * into the entry. An empty text or a factor of 0 stands for "no value", for which a getter returns
 * false and leaves the caller's variable alone. Those getters go through Entry, which can lengthen
 * the vector, so a lookup past the end changes GetCount and the outcome of a comparison.
 */
#include "protocol/client/devices/TProbeContainer.h"

#include "core/NumberConversion.h"
#include "core/TLog.h"
#include "core/pcre/TPcre.h"
#include "protocol/client/devices/DeviceLoggers.h"

namespace {

void LogDebug(const std::string &message)
{
    TLog::To(DeviceLoggers::ProbeContainer, TLog::DEBUG, [&](std::ostream &text) { text << message; });
}

// Groups of the probe pattern, counted from 0 for its first group.
enum {
    FirstWordGroup = 0,
    SecondWordGroup = 1,
    KindGroup = 2,
    FactorGroup = 3,
    // Group 4 is skipped, as nothing here reads it.
    OptionalKindGroup = 5,
    OptionalFactorGroup = 6,
    // The match count that tells Fill the optional part was there as well; it is a count, not a
    // group index.
    GroupCount = 8
};

// The factor texts are what the pattern admits as a number, so the stream
// read always takes the whole group.
double Number(const std::string &text)
{
    double value = 0.0;
    StringToDouble(text, &value);
    return value;
}

}  // namespace

TProbeContainer::TProbeContainer()
{
    ReadProbes();
}

void TProbeContainer::ReadProbes()
{
    int count = Eeprom.GetPhysicalChannelCount();
    if (count > MaximumChannelCount) {
        // A count no recorder has would make a container too large to hold.
        LogDebug("Implausible number of physical channels: " + std::to_string(count));
        count = 0;
    }
    // A negative count must become 0 before the cast: -1 as size_t would ask for the largest
    // possible vector. The loop below then does not run.
    Probes.resize(static_cast<size_t>(count > 0 ? count : 0));
    for (int channel = 0; channel < count; ++channel) {
        std::string text;
        // The result of the parse can be dropped, since a text that does not match leaves the
        // entry blank, just as a failed read does.
        if (Eeprom.ReadSensorString(0, channel, text))
            ParseProbeString(text, Probes[static_cast<size_t>(channel)]);
        else
            LogDebug("Unable to fill attachable probe string no: " + std::to_string(channel) +
                     ". Probe is probably disconnected");
    }
}

bool TProbeContainer::ParseProbeString(const std::string &text, TAttachableProbe &probe)
{
    std::string pattern;
    Eeprom.GetProbeStringPattern(pattern);
    try {
        TPcre expression(pattern);
        if (!expression.Search(text)) {
            LogDebug("Unable to match regular expression pattern for: " + text);
            return false;
        }
        Fill(expression, probe);
    } catch (const TPcre::TException &e) {
        // Only an engine that gives up on a text gets here; the channel
        // then reads as having no probe, as for a text that does not match.
        LogDebug("Unable to match regular expression pattern for: " + text + " (" + e.what() + ")");
        return false;
    }
    return true;
}

void TProbeContainer::Fill(const TPcre &expression, TAttachableProbe &probe)
{
    LogDebug("Mandatory part of pattern matched");
    probe.FirstWord = expression.GetMatch(FirstWordGroup);
    probe.SecondWord = expression.GetMatch(SecondWordGroup);
    probe.Kind = expression.GetMatch(KindGroup);
    probe.Factor = Number(expression.GetMatch(FactorGroup));
    // Without the optional part these two fields keep what they held, so the entry passed in
    // should be a fresh one, as it is in ReadProbes.
    if (expression.Matches() == GroupCount) {
        LogDebug("Optional part of pattern matched");
        probe.OptionalKind = expression.GetMatch(OptionalKindGroup);
        probe.OptionalFactor = Number(expression.GetMatch(OptionalFactorGroup));
    }
}

// Gives the entry for a channel and creates blank ones up to it when needed: with 4 entries,
// channel 6 resizes to 7. Resizing may move the entries, so a reference is good only until the
// next call.
TAttachableProbe &TProbeContainer::Entry(unsigned int channel)
{
    if (channel >= Probes.size())
        Probes.resize(static_cast<size_t>(channel) + 1);
    return Probes[channel];
}

bool TProbeContainer::GetText(const std::string &field, std::string &text)
{
    if (field.empty())
        return false;
    text = field;
    return true;
}

// The exact comparison works because 0.0 is stored, not calculated. A probe whose text gives a
// factor of 0 also reads as having none.
bool TProbeContainer::GetNumber(double field, double &factor)
{
    if (field == 0.0)
        return false;
    factor = field;
    return true;
}

unsigned int TProbeContainer::GetCount()
{
    return static_cast<unsigned int>(Probes.size());
}

bool TProbeContainer::GetSecondWord(unsigned int channel, std::string &text)
{
    return GetText(Entry(channel).SecondWord, text);
}

bool TProbeContainer::GetFirstWord(unsigned int channel, std::string &text)
{
    return GetText(Entry(channel).FirstWord, text);
}

bool TProbeContainer::GetOptionalText(unsigned int channel, std::string &text)
{
    return GetText(Entry(channel).OptionalKind, text);
}

bool TProbeContainer::GetProbeKind(unsigned int channel, std::string &text)
{
    return GetText(Entry(channel).Kind, text);
}

bool TProbeContainer::GetOptionalFactor(unsigned int channel, double &factor)
{
    return GetNumber(Entry(channel).OptionalFactor, factor);
}

bool TProbeContainer::GetFactor(unsigned int channel, double &factor)
{
    return GetNumber(Entry(channel).Factor, factor);
}

bool TProbeContainer::IsProbePresent(unsigned int channel) const
{
    // The bound is tested first, so the index is never out of range. The first word serves as the
    // mark of a filled entry.
    return channel < Probes.size() && !Probes[channel].FirstWord.empty();
}

bool operator==(const TProbeContainer &left, const TProbeContainer &right)
{
    // The number of entries counts too: two containers differ if one merely has an extra blank
    // entry.
    return left.Probes == right.Probes;
}

bool operator!=(const TProbeContainer &left, const TProbeContainer &right)
{
    return !(left == right);
}
