// The sample selector against a brute-force scan: generated data files
// (even spacing, groups of equal stamps, long pauses, a file grown between
// requests, empty, one record, a partial last record) answer every window
// of a table exactly as a scan of the whole file does, also when the
// selector is told of every append instead of asking; an evenly spaced
// file answers every request after one probe.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <random>

#include "THybridStorageTools.h"
#include "TLogCapture.h"
#include "TTestDirectory.h"
#include "database/hybrid_storage/TDescriptor.h"
#include "database/hybrid_storage/TSelector.h"

namespace {

const int64_t NanosecondsPerSecond = 1000000000;

TSample At(int64_t nanoseconds, double value)
{
    return MakeSample(value, static_cast<int>(nanoseconds / NanosecondsPerSecond),
                      static_cast<int>(nanoseconds % NanosecondsPerSecond), static_cast<unsigned>(value));
}

int64_t NanosecondsOf(const TTimestamp &t)
{
    return t.Seconds * NanosecondsPerSecond + t.Nanoseconds;
}

TTimestamp TimeAt(int64_t nanoseconds)
{
    return TTimestamp{static_cast<int32_t>(nanoseconds / NanosecondsPerSecond),
                      static_cast<int32_t>(nanoseconds % NanosecondsPerSecond)};
}

// Record k of a file in which groups of `group` records share one stamp,
// stamps `step` apart, with pauses where `pause` says.
std::vector<TSample> Generate(int count, int group, int64_t first, int64_t step,
                              std::function<int64_t(int)> pause = [](int) { return 0; })
{
    std::vector<TSample> records;
    int64_t time = first;
    for (int k = 0; k < count; ++k) {
        if (k > 0 && k % group == 0)
            time += step + pause(k / group);
        records.push_back(At(time, k));
    }
    return records;
}

std::string Key(const TSample &s)
{
    return std::to_string(s.Value) + "@" + std::to_string(s.Seconds) + "." + std::to_string(s.Nanoseconds);
}

std::vector<std::string> BruteForce(const std::vector<TSample> &records, int64_t begin, int64_t end)
{
    std::vector<std::string> found;
    for (const TSample &s : records) {
        int64_t t = NanosecondsOf(TTimestamp{s.Seconds, s.Nanoseconds});
        if (t >= begin && t <= end)
            found.push_back(Key(s));
    }
    return found;
}

class Selector : public ::testing::Test {
protected:
    std::string Write(const std::vector<TSample> &records, const std::string &tail = "")
    {
        std::string path = Directory.Path("M_1_C_2.bin");
        FILE *file = fopen(path.c_str(), "ab");
        if (!records.empty())
            fwrite(records.data(), sizeof(TSample), records.size(), file);
        fwrite(tail.data(), 1, tail.size(), file);
        fclose(file);
        return path;
    }
    TSelector *Open(bool toldOfGrowth = false)
    {
        return new TSelector(new TDescriptor(TDataSpec("M", "1", "C", "2"), Directory.Directory().c_str(), false),
                             toldOfGrowth);
    }
    std::vector<std::string> Select(TSelector &selector, int64_t begin, int64_t end, bool *result = nullptr)
    {
        TSampleReply reply;
        TInterval window;
        window.Begin = TimeAt(begin);
        window.End = TimeAt(end);
        bool done = selector.Select(window, &reply);
        if (result != nullptr)
            *result = done;
        std::vector<std::string> found;
        for (const TSample &s : reply.Samples)
            found.push_back(Key(s));
        return found;
    }
    // Windows from the interesting times of the file: before, at and between
    // records, inside pauses and after the end, every pair of them (reversed
    // pairs give windows that end before they begin).
    std::vector<int64_t> Times(const std::vector<TSample> &records)
    {
        std::vector<int64_t> times{1, 500 * NanosecondsPerSecond};
        for (size_t k = 0; k < records.size(); k += 1 + records.size() / 9) {
            int64_t t = NanosecondsOf(TTimestamp{records[k].Seconds, records[k].Nanoseconds});
            times.push_back(t);
            times.push_back(t + 1);
            times.push_back(t - 1);
        }
        if (!records.empty()) {
            int64_t last = NanosecondsOf(TTimestamp{records.back().Seconds, records.back().Nanoseconds});
            times.push_back(last);
            times.push_back(last + 1);
            times.push_back(last + 7 * NanosecondsPerSecond);
        }
        return times;
    }
    void ExpectScan(TSelector &selector, const std::vector<TSample> &records, const std::string &name)
    {
        std::vector<int64_t> times = Times(records);
        for (int64_t begin : times)
            for (int64_t end : times) {
                bool result = false;
                EXPECT_EQ(Select(selector, begin, end, &result), BruteForce(records, begin, end))
                    << name << " window " << begin << " .. " << end;
                EXPECT_TRUE(result) << name;
            }
    }
    TTestDirectory Directory;
};

}  // namespace

namespace {

struct TFileCase {
    const char *name;
    std::vector<TSample> records;
};

std::vector<TFileCase> FileCases()
{
    const int64_t start = 1000 * NanosecondsPerSecond, ms = 1000000;
    return {
        {"even spacing", Generate(1000, 1, start, 10 * ms)},
        {"more records than one delivery read", Generate(2 * TSelector::DeliveryRecords + 808, 1, start, 10 * ms)},
        {"groups of equal stamps", Generate(1600, 8, start, 1000 * ms)},
        {"long pauses", Generate(1000, 1, start, 100 * ms,
                                 [](int k) { return k == 300 ? 1000 * NanosecondsPerSecond
                                                             : k == 700 ? 3000 * NanosecondsPerSecond : 0; })},
        {"groups with pauses", Generate(640, 4, start, 20 * ms,
                                        [](int k) { return k % 50 == 0 ? 60 * NanosecondsPerSecond : 0; })},
        {"one record", Generate(1, 1, start, 0)},
        {"empty", {}},
    };
}

}  // namespace

TEST_F(Selector, EveryWindowMatchesABruteForceScan)
{
    // Told of growth or not: a selector that keeps the file's length gives
    // the same answers without asking it.
    for (bool told : {false, true})
        for (const TFileCase &c : FileCases()) {
            unlink(Directory.Path("M_1_C_2.bin").c_str());
            Write(c.records);
            TSelector *selector = Open(told);
            ExpectScan(*selector, c.records, std::string(c.name) + (told ? ", told of growth" : ""));
            delete selector;
        }
}

TEST_F(Selector, AFileGrownBetweenRequestsIsFoundWithoutANewSelector)
{
    const int64_t start = 2000 * NanosecondsPerSecond, ms = 1000000;
    std::vector<TSample> all = Generate(600, 3, start, 40 * ms);
    std::vector<TSample> first(all.begin(), all.begin() + 60);
    Write(first);
    TSelector *selector = Open();
    ExpectScan(*selector, first, "before growing");
    Write(std::vector<TSample>(all.begin() + 60, all.end()));
    ExpectScan(*selector, all, "after growing");
    delete selector;
}

TEST_F(Selector, ASelectorToldOfGrowthFindsWhatWasAppendedOnceTold)
{
    // A measurement still running: windows at and after the end of the file
    // are asked again and again while the writer appends, repairs a partial
    // last record and appends once more.
    const int64_t start = 7000 * NanosecondsPerSecond, ms = 1000000;
    std::vector<TSample> all = Generate(1500, 2, start, 20 * ms);
    std::vector<TSample> first(all.begin(), all.begin() + 100), second(all.begin(), all.begin() + 700);
    Write(first);
    TSelector *selector = Open(true);
    ExpectScan(*selector, first, "before growing");
    TDescriptor writer(TDataSpec("M", "1", "C", "2"), Directory.Directory().c_str(), true);
    ASSERT_TRUE(writer.Append(all.data() + 100, 600 * static_cast<int>(sizeof(TSample))));
    // Not told yet: the length it knows stands, nothing is read to answer a
    // window after it.
    const int64_t after = NanosecondsOf(TTimestamp{all[300].Seconds, all[300].Nanoseconds});
    EXPECT_EQ(Select(*selector, after, after + 100 * ms), std::vector<std::string>());
    selector->Grown();
    EXPECT_EQ(Select(*selector, after, after + 100 * ms), BruteForce(second, after, after + 100 * ms));
    ExpectScan(*selector, second, "after growing");

    Write({}, std::string("\x01\x02\x03", 3));
    selector->Grown();
    ExpectScan(*selector, second, "with a partial last record");
    ASSERT_TRUE(writer.Append(all.data() + 700, 800 * static_cast<int>(sizeof(TSample))));
    selector->Grown();
    ExpectScan(*selector, all, "after the repair");
    delete selector;
}

TEST_F(Selector, DeliveryStopsAtAPartialLastRecord)
{
    const int64_t start = 3000 * NanosecondsPerSecond;
    std::vector<TSample> records = Generate(300, 1, start, 5000000);
    Write(records, std::string("\x01\x02\x03\x04\x05\x06\x07", 7));
    TSelector *selector = Open();
    ExpectScan(*selector, records, "partial last record");
    delete selector;
}

TEST_F(Selector, WindowsAskedInOrderStayTrueWhileTheWriterRepairsAndAppends)
{
    // The selector keeps what it read for the windows that follow: a partial
    // last record it saw is cut off by the writer and records follow it, and
    // every window still gives exactly what the file holds.
    const int64_t start = 6000 * NanosecondsPerSecond, ms = 1000000;
    std::vector<TSample> all = Generate(3000, 1, start, 10 * ms);
    std::vector<TSample> first(all.begin(), all.begin() + 1000);
    Write(first, std::string("\x11\x22\x33\x44\x55\x66\x77", 7));
    TSelector *selector = Open();
    auto inOrder = [&](const std::vector<TSample> &held, int from, int count, const char *name) {
        for (int k = from; k < count; k += 7) {
            const int64_t begin = start + k * 10 * ms, end = begin + 7 * 10 * ms - 1;
            EXPECT_EQ(Select(*selector, begin, end), BruteForce(held, begin, end)) << name << " window " << k;
        }
    };
    inOrder(first, 0, 1200, "before the repair");
    TDescriptor writer(TDataSpec("M", "1", "C", "2"), Directory.Directory().c_str(), true);
    ASSERT_TRUE(writer.Append(all.data() + 1000, 2000 * static_cast<int>(sizeof(TSample))));
    inOrder(all, 900, 3100, "after the repair");
    ExpectScan(*selector, all, "after the repair, any window");
    delete selector;
}

// Bytes this process has read so far, by any read call.
long long BytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string field;
    long long value = 0;
    while (io >> field >> value)
        if (field == "rchar:")
            return value;
    return -1;
}

// A download asks window after window of each file: what one read brings
// beyond a window serves the next (the end of a read wider than what is
// kept included), so the whole file is read about once, whatever the shape
// of the file and however many records a window spans; the probes of a
// window inside a pause read their blocks only.
TEST_F(Selector, AFileAskedWindowAfterWindowIsReadAboutOnce)
{
    const int64_t start = 8000 * NanosecondsPerSecond, second = NanosecondsPerSecond;
    const long long heldBytes = TSelector::AheadRecords * static_cast<long long>(sizeof(TSample));
    const struct {
        const char *name;
        std::vector<TSample> records;
        int64_t window;
        // Bytes a window may read beyond the bound for the file.
        long long perWindow;
    } cases[] = {
        {"a record a second, windows of 384", Generate(20000, 1, start, second), 384 * second, 0},
        {"a record a second, windows of 600", Generate(20000, 1, start, second), 600 * second, 0},
        {"groups of 64, windows of 6 groups", Generate(32000, 64, start, 600 * second), 3600 * second, 0},
        {"groups of 51 every ten minutes, windows of an hour", Generate(30600, 51, start, 600 * second),
         3600 * second, 0},
        {"groups of 3 with pauses, windows of 100 groups",
         Generate(18000, 3, start, second, [](int k) { return k % 500 == 0 ? 3600 * second : 0; }), 100 * second,
         heldBytes},
    };
    for (const auto &c : cases) {
        unlink(Directory.Path("M_1_C_2.bin").c_str());
        Write(c.records);
        TSelector *selector = Open(true);
        const long long before = BytesRead();
        const int64_t last = NanosecondsOf(TTimestamp{c.records.back().Seconds, c.records.back().Nanoseconds});
        size_t delivered = 0;
        long long windows = 0;
        for (int64_t begin = start; begin <= last; begin += c.window, ++windows) {
            const std::vector<std::string> found = Select(*selector, begin, begin + c.window - 1);
            EXPECT_EQ(found, BruteForce(c.records, begin, begin + c.window - 1)) << c.name;
            delivered += found.size();
        }
        const long long read = BytesRead() - before;
        delete selector;
        EXPECT_EQ(delivered, c.records.size()) << c.name;
        // The file about once (the blocks a window's probes need read again
        // where what is kept ends just short of them); a window with nothing
        // in it (inside a pause) costs its probes, less than what one read
        // keeps for the next window.
        const long long fileBytes = static_cast<long long>(c.records.size() * sizeof(TSample));
        const long long bound = fileBytes * 8 / 5 + windows * c.perWindow;
        EXPECT_LE(read, bound) << c.name << ": " << read << " bytes read of a file of " << fileBytes << " in "
                               << windows << " windows";
    }
}

TEST_F(Selector, AnEvenlySpacedFileIsAnsweredAfterOneProbe)
{
    const int64_t start = 4000 * NanosecondsPerSecond, ms = 1000000;
    std::vector<TSample> records = Generate(5000, 1, start, 10 * ms);
    Write(records);
    TLogCapture log;
    TSelector *selector = Open();
    EXPECT_EQ(selector->GetSamplesPerBlock(), 1u);
    EXPECT_DOUBLE_EQ(selector->GetGradient(), 100.0);
    // Begins on records and between them, jumping back and forth.
    const int64_t begins[] = {start, start + 4999 * 10 * ms, start + 2500 * 10 * ms + 3 * ms, start + 10 * ms,
                              start + 1234 * 10 * ms + 7 * ms, start + 4000 * 10 * ms};
    for (int64_t begin : begins)
        EXPECT_EQ(Select(*selector, begin, begin + 20 * ms), BruteForce(records, begin, begin + 20 * ms));
    delete selector;
    EXPECT_EQ(log.Count("Derivative select succeeded with depth: 1\x1b"), 6);
    EXPECT_EQ(log.Count("Trying binary search"), 0);
}

TEST_F(Selector, ASearchThatMissesMovesTheReferenceAndStillFindsTheBlock)
{
    const int64_t start = 5000 * NanosecondsPerSecond, ms = 1000000;
    // Even spacing, then a pause of a day: the prediction from the start
    // of the file misses far behind the pause.
    std::vector<TSample> records =
        Generate(2000, 1, start, 10 * ms, [](int k) { return k == 1000 ? 86400 * NanosecondsPerSecond : 0; });
    Write(records);
    TLogCapture log;
    TSelector *selector = Open();
    int64_t begin = NanosecondsOf(TTimestamp{records[1500].Seconds, records[1500].Nanoseconds});
    EXPECT_EQ(Select(*selector, begin, begin + 50 * ms), BruteForce(records, begin, begin + 50 * ms));
    delete selector;
    EXPECT_EQ(log.Count("Derivative select succeeded with depth: 1\x1b"), 0);
}

TEST_F(Selector, DamagedFilesNeverCrashHangOrDeliverOutsideTheWindow)
{
    // Files a crash or a disk error could leave: random times that may go
    // backwards, random lengths with a partial record at the end.
    std::mt19937 random(26);
    for (int round = 0; round < 40; ++round) {
        unlink(Directory.Path("M_1_C_2.bin").c_str());
        std::vector<TSample> records;
        int count = static_cast<int>(random() % 400);
        int64_t time = 1000 * NanosecondsPerSecond;
        for (int k = 0; k < count; ++k) {
            time += static_cast<int64_t>(random() % 3000000000u) - (random() % 5 == 0 ? 2000000000 : 0);
            records.push_back(At(time < 0 ? 0 : time, k));
        }
        Write(records, std::string(random() % 20, '\x7f'));
        TSelector *selector = Open();
        for (int request = 0; request < 20; ++request) {
            int64_t begin = 900 * NanosecondsPerSecond + static_cast<int64_t>(random() % 1000) * NanosecondsPerSecond;
            int64_t end = begin + static_cast<int64_t>(random() % 200) * NanosecondsPerSecond;
            TSampleReply reply;
            TInterval window;
            window.Begin = TimeAt(begin);
            window.End = TimeAt(end);
            selector->Select(window, &reply);
            EXPECT_LE(reply.Samples.size(), records.size());
            for (const TSample &s : reply.Samples) {
                int64_t t = NanosecondsOf(TTimestamp{s.Seconds, s.Nanoseconds});
                EXPECT_TRUE(t >= begin && t <= end) << "round " << round;
            }
        }
        delete selector;
    }
}
