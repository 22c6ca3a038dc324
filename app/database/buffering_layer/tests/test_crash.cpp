// A process storing through the buffered chain is killed with SIGKILL: the
// data database stays consistent, the data file holds whole records (a
// partial last one at most, which reading stops at), and no more is missing
// than the capability buffer could hold.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>

#include "TBufferedChain.h"
#include "database/saver/TContinuousChunkingIndexDataSaver.h"
#include "protocol/client/TReadData.h"

namespace {

constexpr int BlockSamples = 100;
constexpr uint32_t BlockBytes = BlockSamples * 20 + 32;
constexpr uint32_t BufferedBlocks = 100;
// The writer stops once it has handed over this many samples and waits to
// be killed: on a loaded machine the parent may look late, and the file
// must not grow without bound meanwhile.
constexpr long LastStored = 2000000;

off_t FileSize(const std::string &path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_size : 0;
}

}  // namespace

TEST(BufferedChainCrash, AKilledWriterLeavesAConsistentStore)
{
    TTestDirectory directory;
    TBufferedChain chain(directory.Directory());
    auto *stored = static_cast<std::atomic<long> *>(
        mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(stored, MAP_FAILED);
    new (stored) std::atomic<long>(0);
    const pid_t parent = getpid();
    pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // Never outlive the test, whatever ends it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(1);
        TBufferingLayerLimits limits;
        limits.CapabilitiesHigh = BufferedBlocks * BlockBytes;
        TBufferingLayer *layer = chain.Make(limits);
        int id = TBufferedChain::AddMeasurement(layer, "grid", 1)[0];
        TContinuousChunkingIndexDataSaver saver(layer, 1000, {id, {}});
        TReadData block;
        block.Reserve(BlockSamples);
        block.CapabilityId = id;
        block.Samples = BlockSamples;
        for (int second = 0; *stored < LastStored; ++second) {
            for (int k = 0; k < BlockSamples; ++k) {
                block.Buffer[k] = TSample();
                block.Buffer[k].Value = second * BlockSamples + k;
                block.Buffer[k].Seconds = 1000 + second;
                block.Buffer[k].Nanoseconds = k * 10000000;
            }
            // Counted before the store returns: the worker may save it first.
            *stored += BlockSamples;
            if (!saver.Save(&block))
                *stored -= BlockSamples;  // discarded at the high watermark
        }
        for (;;)
            pause();
    }
    std::string file = chain.File("grid_1_u_1.bin");
    EXPECT_TRUE(Eventually([&] { return *stored > 50000 && FileSize(file) > 200000; }));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    long handedOver = *stored;

    // The next open rolls a hot journal back, as the restarted recorder's does.
    TFileStorage storage(new TFastSQLiteDatabase(chain.DatabasePath), chain.Files.c_str());
    EXPECT_EQ(IntegrityCheck(chain.DatabasePath), "ok");
    size_t length = ReadFile(file).size();
    long whole = static_cast<long>(length / 20);
    EXPECT_LE(whole, handedOver);
    // The buffer takes blocks while at or below its watermark, so one more
    // than fits it; one more was counted but not yet stored.
    EXPECT_LE(handedOver - whole, static_cast<long>((BufferedBlocks + 2) * BlockSamples));

    // Reading finds exactly the whole records, in order (blocks discarded
    // at the high watermark leave gaps).
    TRecordingReply reply;
    TRecordDataRequest request = SampleRequest("grid", Time(0, 0), Time(2000000000, 0), {"u"});
    EXPECT_TRUE(storage.GetCapabilityData(request, &reply));
    ASSERT_EQ(static_cast<long>(reply.Samples.size()), whole);
    for (long k = 1; k < whole; ++k)
        if (reply.Samples[k].Value <= reply.Samples[k - 1].Value) {
            ADD_FAILURE() << "record " << k << " out of order";
            break;
        }
    munmap(stored, sizeof(std::atomic<long>));
}
