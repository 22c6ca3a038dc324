#include "database/hybrid_storage/TSelector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/TLog.h"
#include "database/hybrid_storage/TDescriptor.h"
#include "database/optimized_sqlite/IDataReply.h"
#include "protocol/client/TSample.h"

namespace {

const char *const Blue = "\033[34m";
const char *const Yellow = "\033[33m";
const char *const Green = "\033[32m";
const TTimestamp Zero;

template <class Build>
void Log(TLog::Level level, Build &&build)
{
    TLog::To(TSelector::LoggerName, level, std::forward<Build>(build));
}

TTimestamp TimeOf(const TSample &record)
{
    return TTimestamp{record.Seconds, record.Nanoseconds};
}

// a - b in seconds, without the 32-bit overflow of a field-wise difference.
double SecondsBetween(const TTimestamp &a, const TTimestamp &b)
{
    return static_cast<double>(static_cast<int64_t>(a.Seconds) - b.Seconds) +
           static_cast<double>(static_cast<int64_t>(a.Nanoseconds) - b.Nanoseconds) * 1e-9;
}

// A time as one number in the order of times (seconds first, then the signed
// nanoseconds), so a delivery compares one integer per record; no overflow
// for any pair of 32-bit fields.
int64_t OrderKey(int32_t seconds, int32_t nanoseconds)
{
    return static_cast<int64_t>(seconds) * 4294967296LL + (static_cast<int64_t>(nanoseconds) + 2147483648LL);
}

// Blocks ahead of the reference point; a prediction that is not a number
// starts at the file's beginning, one beyond any file is clamped to its end.
int64_t Steps(double x)
{
    if (std::isnan(x))
        return INT32_MIN;
    const double limit = 1e15;
    return std::llround(x < -limit ? -limit : (x > limit ? limit : x));
}

// The records of one read, shared by the selectors a thread serves (one at a
// time, under the file storage's mutex): kept between reads and never
// cleared, since a read fills what is used of it.
TSample *ReadArea(size_t records)
{
    thread_local std::unique_ptr<unsigned char[]> area;
    thread_local size_t capacity = 0;
    if (records > capacity) {
        area.reset(new unsigned char[records * sizeof(TSample)]);
        capacity = records;
    }
    // TSample is an aggregate: the bytes a read puts there are its objects.
    return reinterpret_cast<TSample *>(area.get());
}

const char *ConditionText(int condition)
{
    static const char *const texts[] = {"", "cond: t == t1", "cond: t > t1 and t <= t2", "cond: t > t2 and t <= t3"};
    return texts[condition];
}

}  // namespace

TSelector::TSelector(TDescriptor *descriptor, bool toldOfGrowth) : Descriptor(descriptor), ToldOfGrowth(toldOfGrowth)
{
    Initialize();
    Log(TLog::DEBUG, [](std::ostream &text) { text << "Selector constructed."; });
}

TSelector::~TSelector()
{
    delete Descriptor;
    Descriptor = nullptr;
}

void TSelector::Initialize()
{
    TSample records[InitialRecords];  // zero records: a sample's members start at 0
    int bytes = 0;
    if (!Descriptor->Read(records, sizeof records, 0, &bytes)) {
        Log(TLog::ERROR, [](std::ostream &text) { text << "Coudn't read from descriptor"; });
    } else {
        int count = bytes > 0 ? bytes / TDescriptor::RecordSize : 0;
        FirstTime = count > 0 ? TimeOf(records[0]) : Zero;
        ReferenceTime = FirstTime;
        bool found = false;
        for (int i = 1; i < count && !found; ++i) {
            TTimestamp time = TimeOf(records[i]);
            if (time == ReferenceTime) {
                ++SamplesPerBlock;
                continue;
            }
            found = true;
            ReferenceTime = time;
            ReferenceIndex = 1;
            double difference = SecondsBetween(ReferenceTime, FirstTime);
            if (difference == 0.0)
                Log(TLog::ERROR, [](std::ostream &text) { text << "The computed gradient G will be invalid"; });
            Gradient = 1.0 / difference;
        }
        if (!found)
            SamplesPerBlock = count > 0 ? static_cast<uint32_t>(count) : 1;
        BlockSize = TDescriptor::RecordSize * SamplesPerBlock;
    }
    Log(TLog::DEBUG, [&](std::ostream &text) { text << Descriptor->GetFileName() << ": N = " << SamplesPerBlock; });
    Log(TLog::DEBUG, [&](std::ostream &text) { text << Descriptor->GetFileName() << ": B = " << BlockSize; });
}

template <class Build>
void TSelector::Debug(Build &&build) const
{
    if (Debugging)
        Log(TLog::DEBUG, std::forward<Build>(build));
}

bool TSelector::Select(const TInterval &window, IDataReply *reply)
{
    Debugging = TLog::IsEnabled(TLog::Find(LoggerName), TLog::DEBUG);
    // Appends wait for the file storage's mutex: the length stays for the
    // whole selection. Unless told of every append, what was known may be
    // old by now.
    if (!ToldOfGrowth)
        LengthCurrent = false;
    if (!LengthIsCurrent() && (KnownLength <= 0 || !(window.End < LastTime)))
        ReadLength();
    Blocks = KnownLength > 0 ? static_cast<int64_t>(KnownLength) / BlockSize : 0;
    // The thread's area serves other selectors between selections.
    WideBytes = 0;
    TInterval wanted = window;
    if (wanted.Begin < FirstTime)
        wanted.Begin = FirstTime;
    // Records never go back in time: a window after the last one has none,
    // and a search would only read the file's end to find that out.
    if (LengthIsCurrent() && LastTime < wanted.Begin)
        return true;
    Debug([&](std::ostream &text) { text << Blue << "Selecting from " << Descriptor->GetFileName(); });
    int depth = DerivativeDepth;
    bool found = false;
    bool result = DerivativeSelect(wanted, reply, depth, found);
    if (found) {
        // The block is known and its samples went out: a second search
        // would deliver them again.
        if (result)
            Debug([&](std::ostream &text) {
                text << "Derivative select succeeded with depth: " << DerivativeDepth - depth;
            });
        else
            Log(TLog::ERROR, [&](std::ostream &text) {
                text << "Delivery of samples from " << Descriptor->GetFileName() << " failed";
            });
        return result;
    }
    Debug([&](std::ostream &text) {
        text << "Derivative select didn't succeed with depth: " << DerivativeDepth
             << " for file: " << Descriptor->GetFileName() << ". Trying binary search.";
    });
    depth = BinaryDepth;
    result = BinarySelect(wanted, reply, depth);
    Debug([&](std::ostream &text) {
        if (result)
            text << "Binary select Succeeded with depth: " << BinaryDepth - depth;
        else
            text << "Binary select didn't succeed with depth: " << BinaryDepth;
    });
    return result;
}

bool TSelector::Fetch(off_t offset, int need, int wanted, TSample *&records, int &bytes)
{
    const size_t record = TDescriptor::RecordSize;
    if (HeldBytes > 0 && offset >= HeldOffset &&
        offset + static_cast<off_t>(need) * static_cast<off_t>(record) <= HeldOffset + HeldBytes) {
        // Read before: both offsets are whole records.
        records = HeldRecords() + static_cast<size_t>((offset - HeldOffset) / static_cast<off_t>(record));
        bytes = HeldBytes - static_cast<int>(offset - HeldOffset);
        return true;
    }
    if (WideBytes > 0 && offset >= WideOffset &&
        offset + static_cast<off_t>(need) * static_cast<off_t>(record) <= WideOffset + WideBytes) {
        records = ReadArea(0) + static_cast<size_t>((offset - WideOffset) / static_cast<off_t>(record));
        bytes = WideBytes - static_cast<int>(offset - WideOffset);
        return true;
    }
    // A probe of the bisection (nothing wanted beyond what it needs) reads
    // its blocks only: probes jump about the file, and what is held serves
    // the windows that follow the last one asked.
    const bool probe = wanted == 0;
    const int count = probe ? need : std::max({need, wanted, AheadRecords});
    if (probe || count > AheadRecords) {
        // A wide window: one read into the thread's area, what is held stays.
        records = ReadArea(static_cast<size_t>(count));
        WideBytes = 0;
        const bool result = ReadPastHeld(records, count * static_cast<int>(record), offset, bytes);
        if (result && bytes > 0) {
            WideOffset = offset;
            WideBytes = bytes - bytes % static_cast<int>(record);
            if (!probe)
                KeepTail(records, WideOffset, WideBytes);
        }
        return result;
    }
    if (!Held)
        Held.reset(new unsigned char[static_cast<size_t>(AheadRecords) * record]);
    // A delivery that runs on past what is held keeps the last block held in
    // front of what it reads: the next window's probe starts at the block
    // before that window's first, which is often that one.
    int keep = 0;
    if (HeldBytes > 0 && offset == HeldOffset + HeldBytes &&
        static_cast<long long>(need) * record + BlockSize <= static_cast<long long>(count) * record)
        keep = static_cast<int>(std::min<long long>(BlockSize, HeldBytes));
    const off_t from = offset - keep;
    const bool result = ReadPastHeld(HeldRecords(), count * static_cast<int>(record), from, bytes);
    HeldBytes = 0;
    records = HeldRecords() + keep / static_cast<int>(record);
    if (result && bytes > 0) {
        // A partial last record a writer left is not kept: it may be
        // completed or cut off later.
        HeldOffset = from;
        HeldBytes = bytes - bytes % static_cast<int>(record);
    }
    if (bytes >= keep)
        bytes -= keep;
    return result;
}

bool TSelector::ReadPastHeld(TSample *destination, int size, off_t offset, int &bytes)
{
    // A window whose first blocks are the last ones held (its probe needs a
    // block or two more than what is left) would read them again.
    int reused = 0;
    if (HeldBytes > 0 && offset >= HeldOffset && offset < HeldOffset + HeldBytes)
        reused = static_cast<int>(std::min<off_t>(size, HeldOffset + HeldBytes - offset));
    if (reused > 0)
        std::memmove(destination, Held.get() + (offset - HeldOffset), static_cast<size_t>(reused));
    if (reused == size) {
        bytes = size;
        return true;
    }
    int got = 0;
    const bool result =
        Descriptor->Read(reinterpret_cast<unsigned char *>(destination) + reused, size - reused, offset + reused, &got);
    // A failed read is a failed read, whatever was held.
    bytes = got < 0 ? got : reused + got;
    return result;
}

void TSelector::KeepTail(const TSample *records, off_t offset, int bytes)
{
    // A delivery reads what its window spans and some blocks more; the next
    // window of a download begins near the end of that read. Its last
    // records are kept as a read of the kept size would be, so the next
    // window starts from memory instead of reading those blocks again.
    const int record = static_cast<int>(TDescriptor::RecordSize);
    const int whole = bytes / record;
    const int kept = std::min(whole, AheadRecords);
    if (kept <= 0)
        return;
    if (!Held)
        Held.reset(new unsigned char[static_cast<size_t>(AheadRecords) * TDescriptor::RecordSize]);
    std::memcpy(Held.get(), records + (whole - kept), static_cast<size_t>(kept) * TDescriptor::RecordSize);
    HeldOffset = offset + static_cast<off_t>(whole - kept) * record;
    HeldBytes = kept * record;
}

TSample *TSelector::HeldRecords() const
{
    // Never cleared: a read fills what is used of it, as in the thread's area.
    return reinterpret_cast<TSample *>(Held.get());
}

int64_t TSelector::BlockCount()
{
    return Blocks;
}

void TSelector::ReadLength()
{
    KnownLength = Descriptor->GetFileSize();
    LastTime = Zero;
    const off_t records = KnownLength > 0 ? KnownLength / TDescriptor::RecordSize : 0;
    TSample last;
    int bytes = 0;
    if (records > 0 && Descriptor->Read(&last, sizeof last, (records - 1) * TDescriptor::RecordSize, &bytes) &&
        bytes == static_cast<int>(sizeof last))
        LastTime = TimeOf(last);
    else
        KnownLength = -1;  // asked again by the next selection
    LengthCurrent = KnownLength >= 0;
}

bool TSelector::ReadBlockTimes(int64_t &position, TBlockTimes &times, int records)
{
    times = TBlockTimes();
    int64_t blocks = BlockCount();
    Debug([&](std::ostream &text) { text << "Requested position: " << position; });
    if (blocks == 0) {
        position = 0;
        Log(TLog::ERROR, [](std::ostream &text) { text << "We didn't receive any data"; });
        return true;
    }
    if (position < 0)
        position = 0;
    if (position > blocks - 1)
        position = blocks - 1;
    // Only whole blocks that exist give times; a missing neighbour keeps the
    // zero time.
    int64_t first = position > 0 ? position - 1 : 0;
    int64_t last = position + 1 < blocks ? position + 1 : position;
    // The read begins a block earlier still and goes on for the records asked
    // for: a delivery that follows starts at most two blocks before the
    // probed one and finds its first records here.
    const int64_t from = position > 1 ? position - 2 : 0;
    const size_t lead = static_cast<size_t>(first - from) * SamplesPerBlock;
    const size_t timed = static_cast<size_t>(last - from + 1) * SamplesPerBlock;
    // A probe of the bisection (records 0) wants its blocks only.
    const size_t readRecords =
        records == 0 ? 0 : std::max(timed, lead + static_cast<size_t>(std::min(records, DeliveryRecords)));
    off_t offset = static_cast<off_t>(from) * BlockSize;
    Debug([&](std::ostream &text) { text << "Position: " << position << ", offset: " << offset; });
    TSample *buffer = nullptr;
    int bytes = 0;
    // The blocks whose times are wanted must all be at hand; what a delivery
    // reads beyond them it fetches itself.
    bool result = Fetch(offset, static_cast<int>(timed), static_cast<int>(readRecords), buffer, bytes);
    if (!result || bytes <= 0) {
        Log(TLog::ERROR, [](std::ostream &text) { text << "We didn't receive any data"; });
        return result && bytes == 0;
    }
    TTimestamp *slots[3] = {&times.Before, &times.At, &times.After};
    for (int64_t block = first; block <= last; ++block)
        if ((block - from + 1) * static_cast<int64_t>(BlockSize) <= bytes)
            *slots[block - (position - 1)] = TimeOf(buffer[static_cast<size_t>(block - from) * SamplesPerBlock]);
    Debug([&](std::ostream &text) {
        text << "Timestamps (t1, t2, t3): (" << times.Before << ", " << times.At << ", " << times.After << ")";
    });
    return true;
}

TSelector::Condition TSelector::Test(const TTimestamp &t, const TBlockTimes &times) const
{
    if (t == times.Before)
        return AtBefore;
    if ((times.Before == Zero || t > times.Before) && t <= times.At)
        return AtPosition;
    if (t > times.At && (times.After == Zero || t <= times.After))
        return AtAfter;
    return None;
}

void TSelector::SetPosition(int64_t position, const TBlockTimes &times)
{
    int64_t blocks = BlockCount();
    if (times.Before == Zero && position < 0)
        ReferenceIndex = 0;
    else if (times.After == Zero && position > blocks)
        ReferenceIndex = blocks - 1;
    else
        ReferenceIndex = position;
}

bool TSelector::DerivativeSelect(const TInterval &window, IDataReply *reply, int &depth, bool &found)
{
    if (depth == 0)
        return false;
    --depth;
    const TTimestamp &t = window.Begin;
    double x = SecondsBetween(t, ReferenceTime) * Gradient;
    int64_t steps = Steps(x);
    int64_t position = ReferenceIndex + steps;
    TBlockTimes times;
    // The first probe reads enough for the delivery from the block before
    // the probed one, and a block more: the probe may find the wanted block
    // one further on, and its delivery then starts a block later. A probe
    // after a miss reads its blocks only (the prediction failed once, and a
    // window inside a pause misses every time); a hit then reads for its
    // delivery.
    const int64_t first = position > 1 ? position - 1 : 0;
    const bool firstProbe = depth == DerivativeDepth - 1;
    if (!ReadBlockTimes(position, times,
                        firstProbe ? FirstDeliveryRecords(first, window) + static_cast<int>(SamplesPerBlock) : 0))
        return false;
    Condition condition = Test(t, times);
    if (condition != None) {
        Debug([&](std::ostream &text) { text << ConditionText(condition); });
        found = true;
        int64_t block = position + (condition == AtBefore ? -1 : condition == AtAfter ? 1 : 0);
        SetPosition(block, times);
        ReferenceTime = condition == AtBefore ? times.Before : condition == AtAfter ? times.After : times.At;
        return DeliverUntil(block, window, reply);
    }
    // A miss: the probed block becomes the reference point and the gradient
    // is learned from the last two reference points.
    TTimestamp newTime = times.At;
    if (steps == 0) {
        if (x > 0) {
            ++position;
            if (times.After != Zero)
                newTime = times.After;
        } else {
            --position;
            if (times.Before != Zero)
                newTime = times.Before;
        }
    }
    double dT = SecondsBetween(newTime, ReferenceTime);
    int64_t dO = position - ReferenceIndex;
    Debug([&](std::ostream &text) { text << Blue << "Depth: " << depth; });
    Debug([&](std::ostream &text) {
        text << Yellow << "[t, dT, T] = [" << times.At << ", " << dT << ", " << newTime << "]";
    });
    Debug([&](std::ostream &text) {
        text << Yellow << "[o, dO, O] = [" << position << ", " << dO << ", " << ReferenceIndex << "]";
    });
    ReferenceTime = newTime;
    Gradient = static_cast<double>(dO) / dT;
    Debug([&](std::ostream &text) { text << Green << "Gradient is: " << Gradient; });
    SetPosition(position, times);
    return DerivativeSelect(window, reply, depth, found);
}

bool TSelector::BinarySelect(const TInterval &window, IDataReply *reply, int &depth)
{
    int64_t low = 0, high = BlockCount(), index = 0;
    bool found = false;
    if (depth == 0)
        return false;
    for (;;) {
        if (!BinaryStep(low, high, index, window.Begin, found)) {
            Log(TLog::ERROR, [](std::ostream &text) { text << "Binary check interval function failed"; });
            return false;
        }
        if (found)
            return DeliverUntil(index, window, reply);
        --depth;
        if (high < low || depth == 0)
            return false;
    }
}

bool TSelector::BinaryStep(int64_t &low, int64_t &high, int64_t &index, const TTimestamp &t, bool &found)
{
    int64_t middle = low + (high - low) / 2;
    TBlockTimes times;
    if (!ReadBlockTimes(middle, times, 0))
        return false;
    Condition condition = Test(t, times);
    found = condition != None;
    if (found) {
        index = middle + (condition == AtBefore ? -1 : condition == AtAfter ? 1 : 0);
        Debug([&](std::ostream &text) { text << "Binary: " << ConditionText(condition); });
    } else if (t < times.At) {
        high = middle - 1;
    } else if (t > times.At) {
        low = middle + 1;
    } else {
        Log(TLog::ERROR, [](std::ostream &text) { text << "Should never happen - check"; });
    }
    return true;
}

int TSelector::FirstDeliveryRecords(int64_t start, const TInterval &window) const
{
    // The blocks the window spans by the learned gradient, the block before
    // the first and one more: a window of a few records costs a read of a
    // few records, not of a whole delivery.
    const double span = SecondsBetween(window.End, window.Begin) * Gradient;
    const double blocks = std::isfinite(span) && span > 0 ? span + 3 : 3;
    const double records = blocks * SamplesPerBlock;
    const int64_t left = (Blocks - start + 1) * static_cast<int64_t>(SamplesPerBlock);
    const double wanted = std::min(records, static_cast<double>(std::max<int64_t>(left, 1)));
    return wanted >= DeliveryRecords ? DeliveryRecords : std::max(static_cast<int>(wanted), 1);
}

bool TSelector::DeliverUntil(int64_t block, const TInterval &window, IDataReply *reply)
{
    // The first record at or after the begin lies in the block before the
    // first block whose time is not earlier (a time group may be longer than
    // the learned block), so delivery starts there and skips what is earlier.
    int64_t start = block > 1 ? block - 1 : 0;
    off_t offset = static_cast<off_t>(start) * BlockSize;
    int wanted = FirstDeliveryRecords(start, window);
    int furtherReads = 0;
    const int64_t begin = OrderKey(window.Begin.Seconds, window.Begin.Nanoseconds);
    const int64_t end = OrderKey(window.End.Seconds, window.End.Nanoseconds);
    for (;;) {
        // At the end of the file as it is: a read there would find nothing.
        if (LengthIsCurrent() && offset + TDescriptor::RecordSize > KnownLength)
            return true;
        int bytes = 0;
        TSample *from = nullptr;
        if (!Fetch(offset, 1, wanted, from, bytes))
            return false;
        if (bytes < 0) {
            Log(TLog::ERROR, [&](std::ostream &text) {
                text << "Unable to read samples at " << offset << " from " << Descriptor->GetFileName();
            });
            return false;
        }
        int whole = bytes / TDescriptor::RecordSize;
        // Samples inside the window go out in runs, one call per run.
        int run = 0;
        for (int i = 0; i < whole; ++i) {
            const int64_t time = OrderKey(from[i].Seconds, from[i].Nanoseconds);
            if (time > end) {
                reply->AddSamples(from + run, i - run);
                return true;
            }
            if (time < begin) {
                // A record before the window ends the run; an empty run is
                // not handed on.
                if (i > run)
                    reply->AddSamples(from + run, i - run);
                run = i + 1;
            }
        }
        reply->AddSamples(from + run, whole - run);
        // The end of the file, or a partial last record that a writer left.
        if (whole == 0)
            return true;
        offset += static_cast<off_t>(whole) * TDescriptor::RecordSize;
        wanted = FurtherDeliveryRecords(TimeOf(from[whole - 1]), window, ++furtherReads);
    }
}

int TSelector::FurtherDeliveryRecords(const TTimestamp &last, const TInterval &window, int reads) const
{
    // What the rest of the window spans by the gradient and a block more:
    // a window that ends a few records after the first read costs a short
    // read, which is kept for the window after it, not a whole delivery.
    // Each further read of one delivery doubles it, so a gradient that
    // misjudges the file costs a few reads more, not one per block.
    const double span = SecondsBetween(window.End, last) * Gradient;
    const double blocks = (std::isfinite(span) && span > 0 ? span : 0) + 1;
    const double records = std::ldexp(blocks * SamplesPerBlock, std::min(reads - 1, 16));
    return records >= DeliveryRecords ? DeliveryRecords : std::max(static_cast<int>(records), 1);
}

std::ostream &operator<<(std::ostream &out, const TSelector &selector)
{
    return out << "[d(" << *selector.GetDescriptor() << "), T(" << selector.GetReferenceTime() << "), G("
               << selector.GetGradient() << "), N(" << selector.GetSamplesPerBlock() << ")]";
}
