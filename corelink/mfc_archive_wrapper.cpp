/*
 * Passes values between the archive interface and an MFC CArchive, one CArchive operation per
 * value. Integers are converted to the Windows type of the same width on the way out and read back
 * through a local of that type. No state is kept besides the archive pointer, so the order of the
 * calls alone fixes the stream, and a reader has to extract the same types in the same order.
 */
#include "corelink/mfc_archive_wrapper.h"

#include "platform/mfc/Archive.h"

namespace Hvl {

IArchive& MFCArchiveWrapper::operator<<(const std::string& value)
{
    // Through CString so that the prefix is the one MFC writes for 8-bit text.
    *archive_ << CString(value);
    return *this;
}

IArchive& MFCArchiveWrapper::operator<<(bool value) { *archive_ << value; return *this; }
IArchive& MFCArchiveWrapper::operator<<(double value) { *archive_ << value; return *this; }
IArchive& MFCArchiveWrapper::operator<<(float value) { *archive_ << value; return *this; }
// The casts of the integer overloads choose the CArchive operator, and with it the number of bytes
// written: 8 here, 4 for LONG and DWORD, 2 for short and WORD, 1 for signed char and BYTE.
IArchive& MFCArchiveWrapper::operator<<(int64_t value) { *archive_ << static_cast<LONGLONG>(value); return *this; }
IArchive& MFCArchiveWrapper::operator<<(uint64_t value) { *archive_ << static_cast<ULONGLONG>(value); return *this; }
IArchive& MFCArchiveWrapper::operator<<(int32_t value) { *archive_ << static_cast<LONG>(value); return *this; }
IArchive& MFCArchiveWrapper::operator<<(uint32_t value) { *archive_ << static_cast<DWORD>(value); return *this; }
IArchive& MFCArchiveWrapper::operator<<(int16_t value) { *archive_ << static_cast<short>(value); return *this; }
IArchive& MFCArchiveWrapper::operator<<(uint16_t value) { *archive_ << static_cast<WORD>(value); return *this; }
IArchive& MFCArchiveWrapper::operator<<(int8_t value) { *archive_ << static_cast<signed char>(value); return *this; }
IArchive& MFCArchiveWrapper::operator<<(uint8_t value) { *archive_ << static_cast<BYTE>(value); return *this; }

void MFCArchiveWrapper::write(const void* data, uint32_t n)
{
    // An empty or null block adds nothing to the stream, not even a length, so the reader must
    // know n from elsewhere.
    if (n > 0 && data)
        archive_->Write(data, n);
}

IArchive& MFCArchiveWrapper::operator>>(std::string& value)
{
    CString text;
    *archive_ >> text;
    value.assign(text.GetString()); // up to the first NUL
    return *this;
}

IArchive& MFCArchiveWrapper::operator>>(bool& value) { *archive_ >> value; return *this; }
IArchive& MFCArchiveWrapper::operator>>(double& value) { *archive_ >> value; return *this; }
IArchive& MFCArchiveWrapper::operator>>(float& value) { *archive_ >> value; return *this; }

IArchive& MFCArchiveWrapper::operator>>(int64_t& value)
{
    // CArchive extracts into a reference of its own type, which int64_t need not be; the local
    // bridges the two. The destination is assigned only after the extraction, so an exception
    // leaves it as it was. The other integer overloads work the same way.
    LONGLONG v = 0;
    *archive_ >> v;
    value = v;
    return *this;
}

IArchive& MFCArchiveWrapper::operator>>(uint64_t& value)
{
    ULONGLONG v = 0;
    *archive_ >> v;
    value = v;
    return *this;
}

IArchive& MFCArchiveWrapper::operator>>(int32_t& value)
{
    LONG v = 0;
    *archive_ >> v;
    value = v;
    return *this;
}

IArchive& MFCArchiveWrapper::operator>>(uint32_t& value)
{
    DWORD v = 0;
    *archive_ >> v;
    value = v;
    return *this;
}

IArchive& MFCArchiveWrapper::operator>>(int16_t& value)
{
    short v = 0;
    *archive_ >> v;
    value = v;
    return *this;
}

IArchive& MFCArchiveWrapper::operator>>(uint16_t& value)
{
    WORD v = 0;
    *archive_ >> v;
    value = v;
    return *this;
}

IArchive& MFCArchiveWrapper::operator>>(int8_t& value)
{
    signed char v = 0;
    *archive_ >> v;
    value = v;
    return *this;
}

IArchive& MFCArchiveWrapper::operator>>(uint8_t& value)
{
    BYTE v = 0;
    *archive_ >> v;
    value = v;
    return *this;
}

void MFCArchiveWrapper::read(void* data, int32_t n)
{
    if (n <= 0 || !data)
        return;
    // Read reports a short count at the end of the file without throwing, so the comparison is
    // what turns it into an exception. Bytes that did arrive are already in the destination by
    // then.
    if (archive_->Read(data, static_cast<UINT>(n)) != static_cast<UINT>(n))
        archive_->ThrowArchive(CArchiveException::endOfFile);
}

} // namespace Hvl
