// Fuzz entry: a session stream as a damaged or foreign session buffer may hold
// it. A stream that loads must write itself back, and that stream must load
// and, once its main lines are resolved, write the very same bytes again; one
// that does not load must leave the session as it was.
#include "corelink/Session.h"

#include "foundation/ByteArrayFile.h"
#include "platform/mfc/Archive.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

bool Load(CSession& s, Bytes bytes)
{
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()), 0);
    CArchive ar(&file, CArchive::load, 4096);
    const bool ok = s.LoadFrom(ar);
    ar.Close();
    return ok;
}

Bytes Store(CSession& s)
{
    Bytes out;
    ByteVectorFile file(&out, 4096);
    CArchive ar(&file, CArchive::store, 4096);
    s.SetSerializeMask(CSession::eMaskAll);
    s.Serialize(ar);
    ar.Close();
    file.Detach();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const Bytes input(data, data + size);
    CSession s;
    const SYSTEMTIME fixed{2024, 5, 3, 17, 8, 30, 0, 0};
    s.m_autoSurvey.StartTime = fixed;
    s.m_autoSurvey.StopTime = fixed;
    const Bytes before = Store(s);
    if (!Load(s, input)) {
        if (Store(s) != before)
            std::abort();
        return 0;
    }
    // Loading resolves the main-line slots of a stream that holds them, so a
    // stream whose slots were never resolved may come back once with
    // resolved ones; from then on a load and store keep every byte.
    const Bytes first = Store(s);
    CSession again;
    if (!Load(again, first))
        std::abort();
    const Bytes second = Store(again);
    CSession third;
    if (!Load(third, second) || Store(third) != second)
        std::abort();
    return 0;
}
