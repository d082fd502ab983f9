// Fuzz entry: a session stream's definition blocks as a damaged or foreign
// file may hold them. Every definition reads the input from an MFC archive
// of its own; a definition that reads without an archive error must write
// itself back and read that back; apart from the replay definition, whose
// times pass through the calendar conversion of the time value (calendar
// fields out of range come back normalised), it must then write the very
// same bytes again. The fix definition's record form reads the input as a
// record file as well.
#include "corelink/AutoSurvey.h"
#include "corelink/Backup.h"
#include "corelink/ClosureDef.h"
#include "corelink/FixDef.h"
#include "corelink/ReplayDef.h"

#include "platform/mfc/Archive.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

template <typename T>
bool Read(T& def, Bytes bytes)
{
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()), 0);
    try {
        CArchive ar(&file, CArchive::load, 128);
        def.Serialize(ar);
        return true;
    } catch (CException* e) {
        e->Delete();
        return false;
    }
}

template <typename T>
Bytes Write(T& def)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    def.Serialize(ar);
    ar.Close();
    Bytes out(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    if (!out.empty())
        file.Read(out.data(), static_cast<UINT>(out.size()));
    return out;
}

template <typename T>
void RoundTrip(const Bytes& input, bool exact = true)
{
    T def;
    if (!Read(def, input))
        return;
    const Bytes first = Write(def);
    T again;
    if (!Read(again, first))
        std::abort(); // what we wrote must read back
    if (exact && Write(again) != first)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Bytes input(data, data + size);
    RoundTrip<CFixDef>(input);
    RoundTrip<CClosureDef>(input);
    RoundTrip<CReplayDef>(input, false);
    RoundTrip<CBackup>(input);
    RoundTrip<CAutoSurvey>(input);

    Bytes copy = input;
    CMemFile file(copy.data(), static_cast<UINT>(copy.size()), 0);
    CFixDef record;
    try {
        record.ReadRecord(file, size > 0 && data[0] == 1);
    } catch (CException* e) {
        e->Delete();
    }
    return 0;
}
