// Data file names, the record format, appends and reads at 64-bit offsets,
// the open-file count and its maximum, and the repair of a file whose last
// append was cut short (a partial record, a write past the file size limit).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <sstream>

#include "THybridStorageTools.h"
#include "TLogCapture.h"
#include "TTestDirectory.h"
#include "core/IObserver.h"
#include "core/TNamedSubjects.h"
#include "database/hybrid_storage/TDataFileName.h"
#include "database/hybrid_storage/TDescriptor.h"

namespace {

// Argument order is that of the file name: Spec("M", "1", "C", "2") belongs to M_1_C_2.bin. The
// entity is passed as text, so empty parts can be tested too.
TDataSpec Spec(const std::string &measurement, const std::string &version, const std::string &collection,
               const std::string &entity)
{
    return TDataSpec(measurement, version, collection, entity);
}

// Keeps the process-wide maximum of one test from leaking into the next.
class TMaximumGuard {
public:
    // The maximum is a static of TDescriptor, so a test that lowers it declares this guard first.
    // The destructor then puts the old value back even when an ASSERT leaves the test early.
    TMaximumGuard() : Saved(TDescriptor::GetMaximumOpenedFiles()) {}
    ~TMaximumGuard() { TDescriptor::SetMaximumOpenedFiles(Saved); }

private:
    int Saved;
};

// Sorts the notifications into two counts: index 0 for a change of 0, index 1 for any other value.
// A test can thus tell that nothing but the change it expects was sent.
class TChangeCounter : public IObserver {
public:
    void Update(int change) override { ++Counts[change == 0 ? 0 : 1]; }
    int Counts[2] = {0, 0};
};

}  // namespace

// Works through pairs of part and file name, then turns each part back by Unescape(Escape(part)).
// That round trip shows two different parts cannot share an escaped form.
TEST(DataFileName, NamePartsAreEscapedReversiblyAndNeverShareAFile)
{
    struct Case {
        TDataSpec spec;
        const char *name;
    };
    // The underscore separates the parts, so one inside a part becomes %5F: ("a_b", "c") and ("a",
    // "b_c") would otherwise meet. The percent sign becomes %25, or the escapes could not be
    // undone. Of the dots only a leading one is replaced, so ".." gives "%2E." while "c.d" stays
    // as it is. The part with a zero byte needs its explicit length 3, since a plain literal would
    // end after "a".
    const Case cases[] = {
        {Spec("M", "1", "C", "2"), "M_1_C_2.bin"},
        {Spec("Feeder 1/2", "1", "u", "3"), "Feeder 1%2F2_1_u_3.bin"},
        {Spec("a_b", "1", "c", "2"), "a%5Fb_1_c_2.bin"},
        {Spec("a", "1", "b_c", "2"), "a_1_b%5Fc_2.bin"},
        {Spec("100%", "1", "c", "2"), "100%25_1_c_2.bin"},
        {Spec("..", "1", "c", "2"), "%2E._1_c_2.bin"},
        {Spec(".hidden", "1", "c.d", "2"), "%2Ehidden_1_c.d_2.bin"},
        {Spec("", "", "", ""), "___.bin"},
        {Spec(std::string("a\0b", 3), "1", "c", "2"), "a%00b_1_c_2.bin"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TDataFileName::Of(c.spec), c.name) << c.name;
    for (const Case &c : cases)
        for (const std::string &part : {c.spec.Measurement, c.spec.Version, c.spec.Collection, c.spec.Entity})
            EXPECT_EQ(TDataFileName::Unescape(TDataFileName::Escape(part)), part);
    EXPECT_EQ(TDataFileName::Of("/data/files", Spec("M", "1", "C", "2")), "/data/files/M_1_C_2.bin");
    // A measurement's prefix never matches another measurement's files.
    EXPECT_NE(TDataFileName::Of(Spec("a_1", "1", "c", "2")).rfind(TDataFileName::Prefix("a", "1"), 0), 0u);
}

// Writer and reader are two descriptors on one file, so what the reader gets has passed through
// the file. A record takes 20 bytes, which makes the byte counts and offsets below multiples of
// 20.
TEST(Descriptor, CreatesCountsAppendsAndReadsWholeRecords)
{
    TTestDirectory directory;
    TChangeCounter counter;
    TNamedSubjects::Bfds.Attach(&counter);
    int before = TDescriptor::GetOpenedFiles();
    {
        // Without the create flag an absent file is an error kept in the object: descriptor -1 and
        // ENOENT. A failed open must leave the count of opened files alone, or the count would
        // drift up to the maximum.
        TDescriptor missing(Spec("M", "1", "C", "2"), directory.Directory().c_str(), false);
        EXPECT_EQ(missing.GetFileDescriptor(), -1);
        EXPECT_EQ(missing.GetOpenError(), ENOENT);
        EXPECT_EQ(TDescriptor::GetOpenedFiles(), before);
    }
    TDescriptor writer(Spec("M", "1", "C", "2"), directory.Directory().c_str(), true);
    ASSERT_NE(writer.GetFileDescriptor(), -1);
    EXPECT_EQ(TDescriptor::GetOpenedFiles(), before + 1);
    struct stat status;
    ASSERT_EQ(stat(writer.GetFileName(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(status.st_size, 0);

    std::vector<TSample> samples{MakeSample(0.5, 10, 1, 7), MakeSample(-2.25, 11, 999999999, 0xfffffffe),
                                 MakeSample(230.0, 12, 0, 0)};
    // Appending zero bytes succeeds and writes nothing; the size of 60 checked below comes from
    // the three records of the next call alone.
    EXPECT_TRUE(writer.Append(samples.data(), 0));
    EXPECT_TRUE(writer.Append(samples.data(), 60));
    EXPECT_EQ(writer.GetFileSize(), 60);
    EXPECT_EQ(DataFileRecords(writer.GetFileName()), RecordLines(samples));

    TDescriptor reader(Spec("M", "1", "C", "2"), directory.Directory().c_str(), false);
    ASSERT_NE(reader.GetFileDescriptor(), -1);
    TSample got[2];
    int bytes = 0;
    // Offset 20 skips the first record, so the 40 bytes are the second and third, and got[1] is
    // the one of second 12. Reading at the end (60) or past it (1000) succeeds with 0 bytes; a
    // negative offset is a failure.
    ASSERT_TRUE(reader.Read(got, sizeof got, 20, &bytes));
    EXPECT_EQ(bytes, 40);
    EXPECT_EQ(got[1].Seconds, 12);
    ASSERT_TRUE(reader.Read(got, sizeof got, 60, &bytes));
    EXPECT_EQ(bytes, 0);
    ASSERT_TRUE(reader.Read(got, sizeof got, 1000, &bytes));
    EXPECT_EQ(bytes, 0);
    EXPECT_FALSE(reader.Read(got, sizeof got, -20, &bytes));

    std::ostringstream text;
    text << writer;
    EXPECT_EQ(text.str(), "[file(" + directory.Path("M_1_C_2.bin") + "), fd(" +
                              std::to_string(writer.GetFileDescriptor()) + "), create(true)]");
    // Detached while writer and reader are still open, so their closing is not counted. The two
    // notifications of kind 0 are the two successful opens; the failed open at the start sent
    // none.
    TNamedSubjects::Bfds.Detach(&counter);
    EXPECT_EQ(counter.Counts[0], 2);
    EXPECT_EQ(counter.Counts[1], 0);
}

TEST(Descriptor, OffsetsBeyondTwoGibibytesStayAddressable)
{
    TTestDirectory directory;
    TDescriptor writer(Spec("M", "1", "C", "2"), directory.Directory().c_str(), true);
    ASSERT_NE(writer.GetFileDescriptor(), -1);
    // A sparse file of zero records past 2^31 bytes, then one record.
    const off_t far = ((static_cast<off_t>(1) << 31) / 20 + 1) * 20;
    // far is the first multiple of 20 above 2^31: 2147483648 / 20 is 107374182 in whole numbers,
    // plus 1, times 20 gives 2147483660. It has to be a multiple, or the append would find a
    // partial last record. ftruncate lengthens the file without writing the zeros out.
    ASSERT_EQ(ftruncate(writer.GetFileDescriptor(), far), 0);
    TSample sample = MakeSample(1.5, 100, 5, 3);
    ASSERT_TRUE(writer.Append(&sample, 20));
    EXPECT_EQ(writer.GetFileSize(), far + 20);
    TSample got;
    int bytes = 0;
    ASSERT_TRUE(writer.Read(&got, 20, far, &bytes));
    ASSERT_EQ(bytes, 20);
    EXPECT_EQ(got.Seconds, 100);
    EXPECT_EQ(got.Value, 1.5);
}

// Two records and 7 stray bytes make 47. The append has to go back to 40, the last whole record,
// before it writes; then the file has 60 bytes. Appending at 47 would shift this record and those
// after it off the 20-byte grid.
TEST(Descriptor, APartialLastRecordIsCutOffBeforeTheNextAppend)
{
    TTestDirectory directory;
    std::string path = directory.Path("M_1_C_2.bin");
    ASSERT_EQ(Python("write_data_file.py", path + " 1:10:0:0 2:11:0:0"), "");
    WriteFile(path + ".tail", "1234567");
    std::string content = ReadFile(path) + ReadFile(path + ".tail");
    unlink((path + ".tail").c_str());
    WriteFile(path, content);
    ASSERT_EQ(FileLength(path), 47);
    TLogCapture log;
    TDescriptor writer(Spec("M", "1", "C", "2"), directory.Directory().c_str(), true);
    TSample sample = MakeSample(3, 12, 0, 0);
    ASSERT_TRUE(writer.Append(&sample, 20));
    EXPECT_EQ(FileLength(path), 60);
    EXPECT_EQ(DataFileRecords(path), RecordLines({MakeSample(1, 10, 0), MakeSample(2, 11, 0), sample}));
    EXPECT_EQ(log.Count("Partial last record of 7 bytes dropped from " + path), 1);
}

TEST(Descriptor, AnAppendCutShortByTheFileSizeLimitIsTakenBack)
{
    TTestDirectory directory;
    std::string path = directory.Path("M_1_C_2.bin");
    // A lowered hard limit cannot be raised again without privileges, so it is set in a child
    // process. Test assertions made there would not reach the parent; the child reports by its
    // exit code instead.
    pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // The limit falls inside the second block: 3 records fit, the 4th
        // is written only in part.
        signal(SIGXFSZ, SIG_IGN);
        // Opened before the limit is set. The first append leaves 40 bytes; the second would end
        // at 80 and is stopped at 70, one and a half records in. The whole call is taken back to
        // 40, not just the half record, and the third append fails in the same way.
        TDescriptor writer(Spec("M", "1", "C", "2"), directory.Directory().c_str(), true);
        std::vector<TSample> first{MakeSample(1, 1, 0), MakeSample(2, 2, 0)};
        std::vector<TSample> second{MakeSample(3, 3, 0), MakeSample(4, 4, 0)};
        bool firstStored = writer.Append(first.data(), 40);
        struct rlimit limit = {70, 70};
        setrlimit(RLIMIT_FSIZE, &limit);
        bool secondStored = writer.Append(second.data(), 40);
        bool thirdStored = writer.Append(second.data(), 40);
        _exit(firstStored && !secondStored && !thirdStored ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // False if a signal ended the child, as SIGXFSZ would do were it not ignored; the exit code
    // has a meaning only after this check.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(FileLength(path), 40);
    EXPECT_EQ(DataFileRecords(path), RecordLines({MakeSample(1, 1, 0), MakeSample(2, 2, 0)}));
}

TEST(Descriptor, TheMaximumFollowsTheOpenFileLimit)
{
    struct Case {
        rlim_t soft;
        int requested, expected;
    };
    // The upper bound lies 300 below the soft limit and the result is at least 1: 1024 gives 724,
    // 301 gives 1, and 250 gives 1 rather than a negative number. Unlimited and 2^40 do not fit an
    // int; they must not wrap round, so the request of 5000 passes unchanged.
    const Case cases[] = {
        {1024, 0, 1},       {1024, 5000, 724}, {1024, 100, 100},          {250, 100, 1},
        {250, 5000, 1},     {301, 5, 1},       {RLIM_INFINITY, 700, 700}, {RLIM_INFINITY, INT_MAX, INT_MAX - 300},
        {1ull << 40, 5000, 5000},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TDescriptor::Clamp(c.requested, TDescriptor::UpperBound(c.soft)), c.expected)
            << c.soft << " " << c.requested;

    // The same through getrlimit, with the soft limit lowered for a moment.
    TMaximumGuard guard;
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    const Case live[] = {{1024, 5000, 724}, {1024, 100, 100}, {250, 100, 1}};
    for (const Case &c : live) {
        // A soft limit cannot be set above the hard one, so such a case is left out on this
        // machine.
        if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < c.soft)
            continue;
        // Only the soft limit changes. With the hard limit kept, the old soft value can be set
        // again without privileges.
        struct rlimit lowered = {c.soft, saved.rlim_max};
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
        TDescriptor::SetMaximumOpenedFiles(c.requested);
        // Restored before the value is checked. The maximum still shows the lowered limit, because
        // it was worked out when it was set.
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
        EXPECT_EQ(TDescriptor::GetMaximumOpenedFiles(), c.expected) << c.soft << " " << c.requested;
    }
}

TEST(Descriptor, AtTheMaximumNoFileIsOpenedUntilOneCloses)
{
    TTestDirectory directory;
    TMaximumGuard guard;
    // One more than is open now, so exactly one further file fits, whatever the process already
    // holds open.
    TDescriptor::SetMaximumOpenedFiles(TDescriptor::GetOpenedFiles() + 1);
    TLogCapture log;
    // On the heap, so that it can be closed in the middle of the test while the refused descriptor
    // still exists.
    auto *first = new TDescriptor(Spec("M", "1", "C", "1"), directory.Directory().c_str(), true);
    ASSERT_NE(first->GetFileDescriptor(), -1);
    TDescriptor refused(Spec("M", "1", "C", "2"), directory.Directory().c_str(), true);
    EXPECT_EQ(refused.GetFileDescriptor(), -1);
    EXPECT_TRUE(refused.LimitReached());
    EXPECT_EQ(FileLength(directory.Path("M_1_C_2.bin")), -1) << "no open was attempted";
    EXPECT_EQ(log.Count("Maximum opened files count " + std::to_string(TDescriptor::GetMaximumOpenedFiles()) +
                        " reached"),
              1);
    // Closing gives the place back. The descriptor refused earlier does not open by itself; a new
    // one for the same file has to be made.
    delete first;
    TDescriptor second(Spec("M", "1", "C", "2"), directory.Directory().c_str(), true);
    EXPECT_NE(second.GetFileDescriptor(), -1);
}
