/*
 * Releases directory listings and moves search records. A listing is a chain of nodes sharing one
 * search information object, owned through the record's FindHandle.
 */
#include "usblink/SearchRecords.h"

int &TDirEntryNode::liveNodes() {
    static int count = 0;
    return count;
}

void FreeEntryList(TDirEntryNode *node) {
    while (node) {
        TDirEntryNode *next = node->Next;
        delete node;
        node = next;
    }
}

void FreeSearchList(TDirEntryNode *node) {
    if (!node)
        return;
    // Deleted once through a single node, since all nodes point to the same object.
    delete node->Info;
    FreeEntryList(node);
}

TTopfieldSearchRec &TTopfieldSearchRec::operator=(TTopfieldSearchRec &&other) noexcept {
    if (this != &other) {
        clear();
        Time = other.Time;
        WeekDay = other.WeekDay;
        Size = other.Size;
        Attr = other.Attr;
        Name = std::move(other.Name);
        ExcludeAttr = other.ExcludeAttr;
        FindHandle = other.FindHandle;
        // Must precede other.clear(), which would otherwise release the listing just taken over.
        other.FindHandle = nullptr;
        other.clear();
    }
    return *this;
}

void TTopfieldSearchRec::clear() {
    // FindHandle may stand mid-list after FindNext; First reaches the nodes before it.
    if (FindHandle)
        FreeSearchList(FindHandle->First);
    Time = 0;
    WeekDay = 0;
    Size = 0;
    Attr = 0;
    Name.clear();
    ExcludeAttr = -1;
    FindHandle = nullptr;
}
