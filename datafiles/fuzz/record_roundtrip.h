// The round trip every record fuzz entry makes: read the record from the
// input through a CArchive over a CMemFile, write what was read, read that
// again and check that the second writing is the same. Only archive and
// invalid-argument exceptions may leave a reader (and the Hvl archive one
// from the times of old records); anything else reaches the fuzzer.
#pragma once

#include "foundation/archive.h"
#include "platform/mfc/Afx.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace rdkfuzz {

inline std::vector<BYTE> Write(CObject& record)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    record.Serialize(ar);
    ar.Close();
    std::vector<BYTE> out(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    if (!out.empty())
        file.Read(out.data(), static_cast<UINT>(out.size()));
    return out;
}

// True when the record was read; throws on nothing the readers may raise.
inline bool Read(CObject& record, const BYTE* data, size_t size)
{
    std::vector<BYTE> copy(data, data + size);
    CMemFile file(copy.empty() ? nullptr : copy.data(), static_cast<UINT>(copy.size()));
    CArchive ar(&file, CArchive::load, 128);
    try {
        record.Serialize(ar);
        return true;
    } catch (CArchiveException* e) {
        e->Delete();
    } catch (CInvalidArgException* e) {
        e->Delete();
    } catch (const Hvl::IArchiveException&) {
    }
    return false;
}

// Reads, writes, reads the writing back and insists it writes the same.
// after is called on each freshly read record (walks, conversions).
template <typename T, typename After>
void RoundTrip(const uint8_t* data, size_t size, After after)
{
    T first;
    if (!Read(first, data, size))
        return;
    after(first);
    std::vector<BYTE> once = Write(first);
    T second;
    if (!Read(second, once.data(), once.size()))
        std::abort();
    after(second);
    if (Write(second) != once)
        std::abort();
}

template <typename T>
void RoundTrip(const uint8_t* data, size_t size)
{
    RoundTrip<T>(data, size, [](T&) {});
}

} // namespace rdkfuzz
