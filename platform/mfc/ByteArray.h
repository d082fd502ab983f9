// CByteArray: the growable array of bytes, with the collection semantics of
// CArray (platform/mfc/Collections.h) and its archive form: the element count
// (WriteCount form) followed by the bytes.
#pragma once

#include "platform/mfc/Collections.h"

class CByteArray : public CArray<BYTE, BYTE> {
    DECLARE_SERIAL(CByteArray)
public:
    CByteArray() = default;
    CByteArray(const CByteArray&) = default;
    CByteArray& operator=(const CByteArray&) = default;

    void Serialize(CArchive& ar) override;
};
