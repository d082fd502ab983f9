// CHdrSubList: copies of the data blocks of the header entries of one record
// type (or of either of two), in header-list order, as fixed-size blocks the
// sub-list owns. Changing the header list afterwards leaves the copies as
// they are; the sub-list never writes back.
#pragma once

#include "platform/mfc/Lists.h"
#include "platform/win32/Types.h"

#include <cstdint>

class CHdrList;
class CIpcBuffer;

class CHdrSubList : public CPtrList {
public:
    CHdrSubList();
    // Copies of the other sub-list's blocks, size bytes each.
    CHdrSubList(const CHdrSubList& other, int32_t size);
    CHdrSubList(int32_t type, const CHdrList& list, int32_t size);
    CHdrSubList(int32_t type1, int32_t type2, const CHdrList& list, int32_t size);
    CHdrSubList(const CHdrSubList&) = delete;
    CHdrSubList& operator=(const CHdrSubList&) = delete;
    ~CHdrSubList() override;

    // Frees the blocks held, then copies size bytes of the data of every entry
    // of the type (or of either type, interleaved as in the header list). An
    // entry shorter than size gives its own bytes followed by zeros.
    void Fill(int32_t type, const CHdrList& list, int32_t size);
    void Fill(int32_t type1, int32_t type2, const CHdrList& list, int32_t size);
    void RemoveAll();

    // The size of every block, as given to the last Fill or read.
    int32_t GetBlockSize() const { return m_size; }
    // The k-th block (from 1), or null.
    const BYTE* GetBlock(int k) const;

    // The blocks as records 1..n of the 1-based buffer block, whose record
    // count becomes n. The caller holds the lock; buffer exceptions pass.
    int WriteToIpcBuffer(CIpcBuffer& buffer, int block) const;
    // Appends one block of the buffer block's record size per record.
    int ReadFromIpcBuffer(CIpcBuffer& buffer, int block);

private:
    void AppendCopy(const void* source, int32_t available, int32_t size);

    int32_t m_size = 0;
};
