// Finds samples by time in one binary data file without scanning it. Records
// are appended as they arrive, so their times never decrease and records of
// one time stamp follow each other; the selector calls such a group a block.
// From the start of the file it learns the block size, a reference block
// with its time and a gradient (blocks per second), predicts the block of a
// wanted time from them (derivative search, three probes at most) and falls
// back to bisection when the predictions miss. The reference point survives
// between requests, so requests near the previous one cost one probe.
// Positions are 64-bit. The file length is read anew for a window that
// reaches the time of the last record known (records appended since are
// found); an earlier window needs none, since appended records are no
// earlier. A selector whose owner announces every append (Grown) keeps the
// length until told, so a download that asks past the end of files that no
// longer grow reads nothing of them; a window after the last record known
// is answered without a read. Each selector holds the whole records of its last read, kept
// between selections: records are only ever appended, so what was read stays
// true, and a download that asks group after group for the next window of
// the file finds it there (one read serves many groups). A read is at least
// AheadRecords long; a longer one (a wide window) goes to an area of the
// serving thread instead, so what a selector keeps stays small, and only its
// last AheadRecords records are kept, where the next window begins. A delivery
// that runs past its first read reads what the rest of its window spans by
// the gradient, and probes after a missed prediction read their blocks
// only: what is kept serves the next window. Used under the file storage's
// mutex only.
#ifndef CV2APP_DATABASE_HYBRID_STORAGE_TSELECTOR_H
#define CV2APP_DATABASE_HYBRID_STORAGE_TSELECTOR_H

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <ostream>

#include "protocol/client/TInterval.h"
#include "protocol/client/TSample.h"
#include "protocol/client/TTimestamp.h"

class IDataReply;
class TDescriptor;

class TSelector {
public:
    static constexpr const char *LoggerName = "cv2app.database.hybrid_storage.selector";
    static constexpr int InitialRecords = 64;
    // Records of one read while delivering (80 kB): few system calls per
    // downloaded megabyte.
    static constexpr int DeliveryRecords = 4096;
    // Records a selector reads at least and keeps (8 kB, some 4 MB for the
    // 500 files of a week's measurement): a data file read in order costs a
    // read per this many records, not one per request.
    static constexpr int AheadRecords = 409;
    static constexpr int DerivativeDepth = 3;
    static constexpr int BinaryDepth = 100;

    // Takes the descriptor (opened for reading) over. toldOfGrowth: every
    // append to the file (by anyone) is followed by Grown() before the next
    // selection.
    explicit TSelector(TDescriptor *descriptor, bool toldOfGrowth = false);
    ~TSelector();
    TSelector(const TSelector &) = delete;
    TSelector &operator=(const TSelector &) = delete;

    // Adds the samples of the window (both ends inclusive) to the reply, in
    // file order. False when the file could not be read.
    bool Select(const TInterval &window, IDataReply *reply);
    // The file was appended to or cut back: its length is asked again.
    void Grown() { LengthCurrent = false; }

    const TDescriptor *GetDescriptor() const { return Descriptor; }
    const TTimestamp &GetReferenceTime() const { return ReferenceTime; }
    int64_t GetReferenceIndex() const { return ReferenceIndex; }
    double GetGradient() const { return Gradient; }
    uint32_t GetSamplesPerBlock() const { return SamplesPerBlock; }

private:
    struct TBlockTimes {
        TTimestamp Before, At, After;  // t1, t2, t3; zero where there is no block
    };
    enum Condition { None, AtBefore, AtPosition, AtAfter };

    void Initialize();
    // A debug line of the selection: the logger is looked up once per
    // selection, not once per line (a dozen lines per file and request).
    template <class Build>
    void Debug(Build &&build) const;
    // found tells whether a probe located the block; the result is then
    // that of the delivery.
    bool DerivativeSelect(const TInterval &window, IDataReply *reply, int &depth, bool &found);
    bool BinarySelect(const TInterval &window, IDataReply *reply, int &depth);
    bool BinaryStep(int64_t &low, int64_t &high, int64_t &index, const TTimestamp &t, bool &found);
    // Reads the blocks around position (clamped to the file) in one read,
    // with at least records records from the first of them (at most
    // DeliveryRecords) and the block before it, for a delivery that may
    // follow; records 0 (a probe of the bisection) reads the blocks only.
    bool ReadBlockTimes(int64_t &position, TBlockTimes &times, int records);
    Condition Test(const TTimestamp &t, const TBlockTimes &times) const;
    void SetPosition(int64_t position, const TBlockTimes &times);
    bool DeliverUntil(int64_t block, const TInterval &window, IDataReply *reply);
    // Records of the first delivery read from block start: what the window
    // spans by the gradient, at most DeliveryRecords.
    int FirstDeliveryRecords(int64_t start, const TInterval &window) const;
    // Records of the reads that follow it, after the record at last: what
    // the rest of the window spans by the gradient, doubled for each read
    // after the first of them (reads counts from 1), at most DeliveryRecords.
    int FurtherDeliveryRecords(const TTimestamp &last, const TInterval &window, int reads) const;
    // Records from offset: at least need whole records (fewer only where the
    // file ends), from the records held when they cover them, else from one
    // read of at least AheadRecords and of wanted records; wanted 0 (a probe)
    // reads need records and leaves what is held. bytes as
    // TDescriptor::Read gives them; false when the position is refused.
    bool Fetch(off_t offset, int need, int wanted, TSample *&records, int &bytes);
    TSample *HeldRecords() const;
    // size bytes from offset into destination (which may be the held
    // area): the part that the held records cover is taken from them, only
    // the rest is read. bytes as TDescriptor::Read gives them.
    bool ReadPastHeld(TSample *destination, int size, off_t offset, int &bytes);
    // Keeps the last records of a delivery's wide read as the held ones.
    void KeepTail(const TSample *records, off_t offset, int bytes);
    // Whole blocks in the file when the selection began.
    int64_t BlockCount();
    // The file's length and the time of its last whole record, asked anew.
    void ReadLength();
    // Whether KnownLength and LastTime are the file's as it is now.
    bool LengthIsCurrent() const { return LengthCurrent && KnownLength >= 0; }

    TDescriptor *Descriptor;
    TTimestamp ReferenceTime;
    TTimestamp FirstTime;
    int64_t ReferenceIndex = 0;
    double Gradient = 1.0;
    uint32_t SamplesPerBlock = 1;
    uint32_t BlockSize = 20;
    int64_t Blocks = 0;
    // The file's length when last asked (-1: ask) and its last record's time.
    off_t KnownLength = -1;
    TTimestamp LastTime;
    bool Debugging = false;
    // Only a selector told of growth keeps this true between selections.
    const bool ToldOfGrowth;
    bool LengthCurrent = false;
    // Whole records of the file as the last read into Held found them:
    // HeldBytes from HeldOffset.
    std::unique_ptr<unsigned char[]> Held;
    off_t HeldOffset = 0;
    int HeldBytes = 0;
    // The same of the last wide read in the thread's area, this selection
    // only.
    off_t WideOffset = 0;
    int WideBytes = 0;
};

// "[d([file(..), fd(..), create(..)]), T(..), G(..), N(..)]"
std::ostream &operator<<(std::ostream &out, const TSelector &selector);

#endif
