// The probe container: probe strings parsed by the pattern the EEPROM
// client supplies, containers read from the simulated EEPROMs, growth by
// the getters and equality.
#include <cmath>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "TDeviceTest.h"
#include "protocol/client/devices/TEEPROM.h"
#include "protocol/client/devices/TProbeContainer.h"

namespace {

// Tests how probe texts become TAttachableProbe entries and how TProbeContainer hands them out.
// The fixture writes a scenario with one text per channel; a container created afterwards reads
// those EEPROM areas as it is constructed, so the scenario has to be loaded first. The tests then
// query the getters, watch the container grow, and compare containers read before and after a text
// was rewritten. Parsing and the equality of a single probe are also tested directly.
class ProbeContainer : public TDeviceTest {
protected:
    // A recorder whose module 0 has four inputs with these EEPROM texts
    // (an empty text leaves the area blank).
    void Probes(const std::vector<std::string> &texts)
    {
        std::string scenario = "[recorder]\ninputs = 4\n[eeprom]\nsize = 64\n";
        // The position in the list is the channel number. An empty text writes no area line but
        // still uses up its position, so later texts keep their channels.
        for (size_t channel = 0; channel < texts.size(); ++channel)
            if (!texts[channel].empty())
                scenario += "area " + std::to_string(channel) + " = " + texts[channel] + "\n";
        Load(scenario);
    }
};

TEST_F(ProbeContainer, ProbeStringsAsThePatternSplitsThem)
{
    // The defaults serve the texts that must not match, for which only the first two members are
    // given.
    struct Case {
        const char *text;
        bool matches;
        const char *first = "";
        const char *second = "";
        const char *kind = "";
        double factor = 0.0;
        const char *optionalKind = "";
        double optionalFactor = 0.0;
    };
    // Matching covers the whole text, apart from trailing blanks and one final line feed. Factors
    // may have a sign, no leading zero and an exponent: "-.25E+2V/V" gives -25. A second range is
    // all or nothing, so "CD 5e-3" without a unit spoils the whole text and not just its optional
    // part.
    const Case cases[] = {
        {"CLAMP X1.2 AB-100 0.1A/V", true, "CLAMP", "X1.2", "AB-100", 0.1, "", 0.0},
        {"CLAMP X1.2 AB-100 0.1A/V CD.5 5e-3V/V", true, "CLAMP", "X1.2", "AB-100", 0.1, "CD.5", 0.005},
        {"CLAMP X1.2 AB-100 0.1A/V CD.5 5e-3V/V   ", true, "CLAMP", "X1.2", "AB-100", 0.1, "CD.5", 0.005},
        {"p1 2 AB 1A/V \n", true, "p1", "2", "AB", 1.0, "", 0.0},  // blanks and one final line feed
        {"p1 2 R1 -.25E+2V/V", true, "p1", "2", "R1", -25.0, "", 0.0},
        {"p1 2 ZERO 0A/V", true, "p1", "2", "ZERO", 0.0, "", 0.0},
        {"CLAMP X1.2 ab-100 0.1A/V", false},         // lower-case kind
        {"CLAMP  X1.2 AB-100 0.1A/V", false},        // double blank between words
        {"CLAMP X1.2 AB-100 0.1 A/V", false},        // blank between number and unit
        {"CLAMP X1.2 AB-100 0.1", false},            // no unit
        {"CLAMP X1.2 AB-100 0.1A/V CD 5e-3", false}, // second range without unit
        {"CLAMP AB-100 0.1A/V", false},              // no second word
        {"CLAMP X1.2 AB-100 0.1A/V\n\n", false},     // more than one final line feed
        {" CLAMP X1.2 AB-100 0.1A/V", false},        // blank before the first word
        {"CLAMP X1.2 AB-100 0.1W/V", false},         // unit neither A/V nor V/V
    };
    Probes({});
    TProbeContainer container;
    for (const Case &c : cases) {
        TAttachableProbe probe;
        // A marker that shows whether a failed parse wrote to the probe; on a mismatch it must
        // still be there.
        probe.SecondWord = "untouched";
        ASSERT_EQ(container.ParseProbeString(c.text, probe), c.matches) << c.text;
        if (!c.matches) {
            EXPECT_EQ(probe.SecondWord, "untouched") << c.text;
            EXPECT_TRUE(probe.FirstWord.empty()) << c.text;
            continue;
        }
        EXPECT_EQ(probe.FirstWord, c.first) << c.text;
        EXPECT_EQ(probe.SecondWord, c.second) << c.text;
        EXPECT_EQ(probe.Kind, c.kind) << c.text;
        EXPECT_DOUBLE_EQ(probe.Factor, c.factor) << c.text;
        EXPECT_EQ(probe.OptionalKind, c.optionalKind) << c.text;
        EXPECT_DOUBLE_EQ(probe.OptionalFactor, c.optionalFactor) << c.text;
    }
    EXPECT_GE(Logged("DEBUG", "Unable to match regular expression pattern for: CLAMP  X1.2"), 1);
    // Just the two texts with a complete second range count here. The one whose second range lacks
    // its unit does not match at all.
    EXPECT_EQ(Logged("DEBUG", "Optional part of pattern matched"), 2);
}

TEST_F(ProbeContainer, ReadsEveryPhysicalChannelOfModuleZero)
{
    // The four channels hold a plain probe, a blank area, a probe with a second range, and a text
    // whose lower-case kind does not match.
    Probes({"CLAMP X1 AB-100 0.1A/V", "", "DIV 7 HV 100V/V LV 10V/V", "CLAMP X1 ab 1A/V"});
    TProbeContainer container;
    ASSERT_EQ(container.GetCount(), 4u);

    // Recognisable starting values, set again before the optional getters, because a getter that
    // returns false must leave its argument alone.
    std::string text = "none";
    double factor = -1.0;
    EXPECT_TRUE(container.IsProbePresent(0));
    EXPECT_TRUE(container.GetFirstWord(0, text));
    EXPECT_EQ(text, "CLAMP");
    EXPECT_TRUE(container.GetSecondWord(0, text));
    EXPECT_EQ(text, "X1");
    EXPECT_TRUE(container.GetProbeKind(0, text));
    EXPECT_EQ(text, "AB-100");
    EXPECT_TRUE(container.GetFactor(0, factor));
    EXPECT_DOUBLE_EQ(factor, 0.1);
    text = "none";
    factor = -1.0;
    EXPECT_FALSE(container.GetOptionalText(0, text));
    EXPECT_FALSE(container.GetOptionalFactor(0, factor));
    EXPECT_EQ(text, "none");
    EXPECT_EQ(factor, -1.0);

    EXPECT_TRUE(container.GetOptionalText(2, text));
    EXPECT_EQ(text, "LV");
    EXPECT_TRUE(container.GetOptionalFactor(2, factor));
    EXPECT_DOUBLE_EQ(factor, 10.0);

    // A blank EEPROM and a text that does not match both read as no probe.
    for (unsigned channel : {1u, 3u}) {
        EXPECT_FALSE(container.IsProbePresent(channel)) << channel;
        EXPECT_FALSE(container.GetFirstWord(channel, text)) << channel;
        EXPECT_FALSE(container.GetFactor(channel, factor)) << channel;
    }
    // This message counts channels from 0: number 1 is the second input, whose area is blank.
    EXPECT_EQ(Logged("DEBUG", "Unable to fill attachable probe string no: 1. Probe is probably disconnected"), 1);
    EXPECT_EQ(Logged("DEBUG", "Unable to match regular expression pattern for: CLAMP X1 ab 1A/V"), 1);
}

TEST_F(ProbeContainer, FactorZeroReadsAsMissing)
{
    Probes({"P 1 ZERO 0A/V"});
    TProbeContainer container;
    double factor = 3.0;
    EXPECT_TRUE(container.IsProbePresent(0));
    // The text itself parses and the probe counts as present; it is the getter that treats a
    // factor of 0 as missing and leaves 3.0 in place.
    EXPECT_FALSE(container.GetFactor(0, factor));
    EXPECT_EQ(factor, 3.0);
}

TEST_F(ProbeContainer, GettersGrowTheContainerPresenceDoesNot)
{
    Probes({});
    TProbeContainer container;
    ASSERT_EQ(container.GetCount(), 4u);
    // Asking for presence past the end answers false and leaves the size at 4.
    EXPECT_FALSE(container.IsProbePresent(7));
    EXPECT_EQ(container.GetCount(), 4u);
    std::string text;
    EXPECT_FALSE(container.GetProbeKind(7, text));
    // Asking for the kind of channel 7 also answers false, but extends the container to 7 + 1
    // entries first.
    EXPECT_EQ(container.GetCount(), 8u);
}

TEST_F(ProbeContainer, NoChannelCountGivesAnEmptyContainer)
{
    WithoutDevices();
    TProbeContainer container;
    EXPECT_EQ(container.GetCount(), 0u);
    double factor = 0.0;
    EXPECT_FALSE(container.GetOptionalFactor(0, factor));
    // Growth works from an empty container too: asking for channel 0 leaves one entry.
    EXPECT_EQ(container.GetCount(), 1u);
}

TEST_F(ProbeContainer, ImplausibleChannelCountGivesAnEmptyContainer)
{
    Load("[recorder]\ninputs = 4\n");
    std::filesystem::create_directories(root_ + "/proc/pq_cv2");
    // The temporary stream is destroyed at the end of this statement, which closes the file, so
    // the container below reads the complete line.
    std::ofstream(root_ + "/proc/pq_cv2/info") << "channels 2000000000\n";
    TProbeContainer container;
    // The implausible count is logged and dropped, and the container stays empty instead of being
    // sized by it.
    EXPECT_EQ(container.GetCount(), 0u);
    EXPECT_EQ(Logged("DEBUG", "Implausible number of physical channels: 2000000000"), 1);
}

TEST_F(ProbeContainer, EqualWhileTheProbesStayTheSame)
{
    Probes({"CLAMP X1 AB-100 0.1A/V", "", "DIV 7 HV 100V/V LV 10V/V"});
    TProbeContainer kept;
    TProbeContainer fresh;
    EXPECT_TRUE(kept == fresh);

    struct Change {
        unsigned channel;
        const char *text;
    };
    // Each text stays in the EEPROM and becomes the new state to compare with, so a row is
    // measured against the rows before it and not against the texts at the top. Reordering the
    // rows changes what each step compares.
    const Change changes[] = {
        {0, "CLAMP X2 AB-100 0.1A/V"},         // second word
        {0, "CLAMP X1 AB-200 0.1A/V"},         // kind
        {0, "CLAMP X1 AB-100 0.2A/V"},         // factor
        {2, "DIV 7 HV 100V/V LV 20V/V"},       // optional factor
        {1, "NEW 1 CH 1V/V"},                  // a probe plugged in
    };
    TEEPROM eeprom;
    for (const Change &change : changes) {
        ASSERT_TRUE(eeprom.WriteSensorString(0, static_cast<int>(change.channel), change.text));
        // A new container is needed to see the change, since the kept one holds what it read
        // earlier.
        TProbeContainer changed;
        EXPECT_FALSE(kept == changed) << change.text;
        kept = changed;  // what the probe-change supervision keeps
        EXPECT_TRUE(kept == changed) << change.text;
    }

    TProbeContainer longer = kept;
    double factor;
    // Called for its side effect: channel 4 is one past the end, so the copy grows to five
    // entries. Equality must then fail on the size alone, as the first four entries are the same.
    longer.GetFactor(4, factor);
    EXPECT_FALSE(kept == longer);
}

TEST(AttachableProbe, EqualityComparesEveryFieldAndNoNaN)
{
    TAttachableProbe probe;
    probe.FirstWord = "A";
    probe.SecondWord = "B";
    probe.Kind = "K";
    probe.OptionalKind = "O";
    probe.Factor = 0.5;
    probe.OptionalFactor = 2.0;
    EXPECT_TRUE(probe == probe);

    // Copies the base probe and applies one change to the copy, so that each comparison below
    // differs in a single field.
    auto changed = [&](auto change) {
        TAttachableProbe other = probe;
        change(other);
        return other;
    };
    EXPECT_FALSE(probe == changed([](TAttachableProbe &p) { p.FirstWord = "A "; }));
    // An appended zero character lengthens the std::string but would go unnoticed in a comparison
    // of C strings.
    EXPECT_FALSE(probe == changed([](TAttachableProbe &p) { p.SecondWord += '\0'; }));
    EXPECT_FALSE(probe == changed([](TAttachableProbe &p) { p.Kind = "k"; }));
    EXPECT_FALSE(probe == changed([](TAttachableProbe &p) { p.OptionalKind.clear(); }));
    EXPECT_FALSE(probe == changed([](TAttachableProbe &p) { p.Factor = 0.25; }));
    EXPECT_FALSE(probe == changed([](TAttachableProbe &p) { p.OptionalFactor = 0.0; }));
    const TAttachableProbe withNaN = changed([](TAttachableProbe &p) { p.Factor = std::nan(""); });
    // NaN is unequal even to itself, so a probe with such a factor differs from itself; a shortcut
    // for comparing an object with itself would break this.
    EXPECT_FALSE(withNaN == withNaN);
}

}  // namespace
