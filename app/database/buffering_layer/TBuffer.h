// One in-memory buffer of the buffering layer: copies of the stored items
// in arrival order, their bytes counted against a low watermark (below it
// nothing is handed out for saving unless forced) and a high watermark
// (above it further items are discarded and reported). Items are saved by
// the worker through pointers to the buffer's own copies, which never move
// (a linked list), and erased from the front once counted as saved.
// Add, Remove and the worker's count update run under GetMutex(), taken by
// the caller; GetSaveList takes it itself.
#ifndef CV2APP_DATABASE_BUFFERING_LAYER_TBUFFER_H
#define CV2APP_DATABASE_BUFFERING_LAYER_TBUFFER_H

#include <cstdint>
#include <iterator>
#include <list>
#include <string>
#include <vector>

#include "core/TLog.h"
#include "core/TPthreadMutex.h"
#include "core/TScopedLock.h"

class TBufferLoggers {
public:
    static constexpr const char *Ctor = "cv2app.database.buffering_layer.buffer.ctor";
    static constexpr const char *Dtor = "cv2app.database.buffering_layer.buffer.dtor";
    static constexpr const char *AddWatermark = "cv2app.database.buffering_layer.buffer.Add.WTM";
    static constexpr const char *AddPreData = "cv2app.database.buffering_layer.buffer.Add.PreData";
    static constexpr const char *AddPostData = "cv2app.database.buffering_layer.buffer.Add.PostData";
    static constexpr const char *AddSummary = "cv2app.database.buffering_layer.buffer.Add.Summary";
    static constexpr const char *SaveList = "cv2app.database.buffering_layer.buffer.GetSaveList";
    static constexpr const char *SaveListWatermark = "cv2app.database.buffering_layer.buffer.GetSaveList.WTM";
    static constexpr const char *RemoveSummary = "cv2app.database.buffering_layer.buffer.Remove.Summary";
};

template <class T>
class TBuffer {
public:
    TBuffer(const std::string &name, uint32_t lowLimit, uint32_t highLimit)
        : Name(name), LowLimit(lowLimit), HighLimit(highLimit)
    {
        TLog::To(TBufferLoggers::Ctor, TLog::DEBUG, [&](std::ostream &text) {
            text << Name << ": LowLimit: " << LowLimit << ", HighLimit: " << HighLimit;
        });
    }
    ~TBuffer()
    {
        TScopedLock lock(Mutex);
        Remove();
        TLog::To(TBufferLoggers::Dtor, TLog::DEBUG, [&](std::ostream &text) {
            text << Name << ": Final state: SaveCount: " << SaveCount << ", DeleteCount: " << DeleteCount
                 << ", list size in items: " << Items.size() << ", list size in bytes: " << ByteCount;
        });
    }
    TBuffer(const TBuffer &) = delete;
    TBuffer &operator=(const TBuffer &) = delete;

    // Copies the items in while the byte count is at most the high
    // watermark; the rest is discarded with one error. The number
    // discarded. Items are T or pointers to T.
    template <class Item>
    int Add(const std::vector<Item> &items)
    {
        int added = 0;
        for (const Item &item : items) {
            const T &source = Deref(item);
            if (ByteCount > HighLimit) {
                TLog::To(TBufferLoggers::AddWatermark, TLog::ERROR, [&](std::ostream &text) {
                    text << Name << ": High watermark limit " << HighLimit << " reached, discarding item data: "
                         << source;
                });
                break;
            }
            TLog::To(TBufferLoggers::AddPreData, TLog::DEBUG,
                     [&](std::ostream &text) { text << Name << ": \033[35mdata (bc): " << source; });
            Items.push_back(source);
            ByteCount += static_cast<uint32_t>(Items.back().GetSize());
            TLog::To(TBufferLoggers::AddPostData, TLog::DEBUG,
                     [&](std::ostream &text) { text << Name << ": \033[35mdata (ac): " << Items.back(); });
            ++added;
        }
        SaveCount += added;
        TLog::To(TBufferLoggers::AddSummary, TLog::DEBUG, [&](std::ostream &text) {
            text << Name << ": \033[34mAdded " << items.size() << " item(s) to list, current items to save: "
                 << SaveCount << ", total list size: " << Items.size() << ", ocuppying bytes: " << ByteCount;
        });
        return static_cast<int>(items.size()) - added;
    }

    // Appends pointers to the unsaved copies, oldest first, when the byte
    // count is above the low watermark or force is set.
    bool GetSaveList(std::vector<T *> &out, bool force)
    {
        TScopedLock lock(Mutex);
        if (!force && ByteCount <= LowLimit) {
            TLog::To(TBufferLoggers::SaveListWatermark, TLog::DEBUG,
                     [&](std::ostream &text) { text << "Low limit " << LowLimit << " not reached yet"; });
            return true;
        }
        auto item = std::next(Items.begin(), DeleteCount);
        for (int i = 0; i < SaveCount; ++i, ++item) {
            out.push_back(&*item);
            TLog::To(TBufferLoggers::SaveList, TLog::DEBUG,
                     [&](std::ostream &text) { text << "save list item: " << *item; });
        }
        return true;
    }

    // Erases the saved items at the front.
    void Remove()
    {
        uint32_t released = 0;
        for (int i = 0; i < DeleteCount; ++i) {
            released += static_cast<uint32_t>(Items.front().GetSize());
            Items.pop_front();
        }
        ByteCount -= released;
        TLog::To(TBufferLoggers::RemoveSummary, TLog::DEBUG, [&](std::ostream &text) {
            text << Name << ": \033[31mDeleted " << DeleteCount << " item(s) from list, bytes: " << released
                 << ", total bytes left: " << ByteCount;
        });
        DeleteCount = 0;
    }

    // Calls visit with every item not yet counted as saved (those being
    // saved included), oldest first. Under GetMutex().
    template <class Visit>
    void VisitUnsaved(Visit visit) const
    {
        auto item = std::next(Items.begin(), DeleteCount);
        for (int i = 0; i < SaveCount; ++i, ++item)
            visit(*item);
    }

    // The worker's count update: n items of the front of the unsaved ones
    // are saved (or given up). Under GetMutex().
    void MarkSaved(int n)
    {
        SaveCount -= n;
        DeleteCount += n;
    }

    TPthreadMutex &GetMutex() { return Mutex; }
    const std::string &GetName() const { return Name; }
    int GetSaveCount() const { return SaveCount; }
    int GetDeleteCount() const { return DeleteCount; }
    uint32_t GetByteCount() const { return ByteCount; }
    size_t GetItemCount() const { return Items.size(); }

private:
    static const T &Deref(const T &item) { return item; }
    static const T &Deref(const T *item) { return *item; }
    static const T &Deref(T *item) { return *item; }

    std::string Name;
    uint32_t LowLimit;
    uint32_t HighLimit;
    uint32_t ByteCount = 0;
    std::list<T> Items;
    int SaveCount = 0;
    int DeleteCount = 0;
    TPthreadMutex Mutex;
};

#endif
