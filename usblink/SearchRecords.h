#pragma once

// The records of the USB link's directory search and file information.

#include <QString>
#include <array>
#include <cstdint>

constexpr int DirEntrySize = 114;

struct TFileSearchInfo {
    QString FileMask; // mask for files
    QString DirMask;  // mask for directories
    int ExcludeAttr = 0;
};

// One node of a directory listing: an entry's raw bytes as received.
struct TDirEntryNode {
    std::array<uint8_t, DirEntrySize> Entry{};
    TDirEntryNode *First = nullptr; // the first node points to itself
    TDirEntryNode *Next = nullptr;
    TFileSearchInfo *Info = nullptr;

    TDirEntryNode() { ++liveNodes(); }
    ~TDirEntryNode() { --liveNodes(); }
    TDirEntryNode(const TDirEntryNode &) = delete;
    TDirEntryNode &operator=(const TDirEntryNode &) = delete;
    // How many nodes exist: lets a test see that a listing was released.
    static int &liveNodes();
};

// Releases the nodes from node on along Next.
void FreeEntryList(TDirEntryNode *node);
// Releases node's search information, then the nodes from node on.
void FreeSearchList(TDirEntryNode *node);

// The caller's search record. It owns the listing its FindHandle points into:
// a record given up without FindClose releases it when it is destroyed or
// used again by FindFirst. So a record can be moved but not copied.
struct TTopfieldSearchRec {
    int32_t Time = 0;
    int32_t WeekDay = 0;
    int64_t Size = 0;
    int32_t Attr = 0;
    QString Name;
    int32_t ExcludeAttr = -1;
    TDirEntryNode *FindHandle = nullptr;

    TTopfieldSearchRec() = default;
    ~TTopfieldSearchRec() { clear(); }
    TTopfieldSearchRec(const TTopfieldSearchRec &) = delete;
    TTopfieldSearchRec &operator=(const TTopfieldSearchRec &) = delete;
    TTopfieldSearchRec(TTopfieldSearchRec &&other) noexcept { *this = std::move(other); }
    TTopfieldSearchRec &operator=(TTopfieldSearchRec &&other) noexcept;

    // Releases the listing and empties the record.
    void clear();
};

struct TTopfieldFileInfo {
    QString Name;
    int64_t Size = 0;
    int32_t Attr = 0;
    int32_t Time = 0;
    int32_t WeekDay = 0;
};

// Attribute bits.
constexpr int faReadOnly = 0x01;
constexpr int faHidden = 0x02;
constexpr int faSysFile = 0x04;
constexpr int faVolumeID = 0x08;
constexpr int faDirectory = 0x10;
constexpr int faArchive = 0x20;
constexpr int faAnyFile = 0x3F;
