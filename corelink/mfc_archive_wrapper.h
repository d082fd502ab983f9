// Hvl::MFCArchiveWrapper: the binary archive interface over an MFC CArchive,
// so that objects serialising through Hvl::IArchive can live inside an MFC
// stream (the survey session's lines, for one).
//
// No framing of its own: every value reaches the CArchive exactly as the
// CArchive's own operators would put it. Strings take MFC's string form (the
// variable length prefix of CString), not the 32-bit length of
// Hvl::ByteVectorArchive, so the two archives do not read each other's
// strings.
//
// Failures are the CArchive's: an insertion into a loading archive raises
// CArchiveException readOnly, an extraction from a storing archive writeOnly,
// reading past the end endOfFile; file errors pass as CFileException. Nothing
// is caught here.
#pragma once

#include "foundation/archive.h"

class CArchive;

namespace Hvl {

class MFCArchiveWrapper final : public IArchive {
public:
    // The archive stays the caller's and must outlive the wrapper.
    explicit MFCArchiveWrapper(CArchive& archive) : archive_(&archive) {}

    IArchive& operator<<(const std::string& value) override;
    IArchive& operator<<(bool value) override;
    IArchive& operator<<(double value) override;
    IArchive& operator<<(float value) override;
    IArchive& operator<<(int64_t value) override;
    IArchive& operator<<(uint64_t value) override;
    IArchive& operator<<(int32_t value) override;
    IArchive& operator<<(uint32_t value) override;
    IArchive& operator<<(int16_t value) override;
    IArchive& operator<<(uint16_t value) override;
    IArchive& operator<<(int8_t value) override;
    IArchive& operator<<(uint8_t value) override;
    void write(const void* data, uint32_t n) override;

    // A string is cut at its first NUL character.
    IArchive& operator>>(std::string& value) override;
    IArchive& operator>>(bool& value) override;
    IArchive& operator>>(double& value) override;
    IArchive& operator>>(float& value) override;
    IArchive& operator>>(int64_t& value) override;
    IArchive& operator>>(uint64_t& value) override;
    IArchive& operator>>(int32_t& value) override;
    IArchive& operator>>(uint32_t& value) override;
    IArchive& operator>>(int16_t& value) override;
    IArchive& operator>>(uint16_t& value) override;
    IArchive& operator>>(int8_t& value) override;
    IArchive& operator>>(uint8_t& value) override;
    // Exactly n bytes (nothing for n <= 0). The interface hands back no
    // count, so fewer bytes before the end of the file raise endOfFile
    // rather than leave the rest of the destination unset.
    void read(void* data, int32_t n) override;

    using IArchive::operator<<;

    CArchive& archive() const noexcept { return *archive_; }

private:
    CArchive* archive_;
};

} // namespace Hvl
