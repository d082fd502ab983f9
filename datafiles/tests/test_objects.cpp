/*
 * Checks that record classes can be created from their registered names and that objects pass
 * through an archive by pointer. WriteObjects turns a list of objects into bytes, which the tests
 * extract again either directly or through CauseOfRead, which reduces a read to its archive cause.
 * The refusal test damages or swaps those bytes and expects a distinct cause for each kind of
 * fault.
 */
#include "datafiles/Configuration.h"
#include "datafiles/FixData.h"
#include "datafiles/Geodetic.h"
#include "datafiles/History.h"
#include "datafiles/RDKNode.h"
#include "datafiles/System.h"
#include "datafiles/tests/record_fixture.h"

namespace {

using namespace rdktest;

TEST(RecordObjects, EveryClassCreatedByNameWithItsSchema)
{
    // A schema number here has to change together with the one the class declares. The names are
    // the registered strings, so "Container" is looked up exactly as written.
    const std::pair<const char*, UINT> classes[] = {
        {"CFootPrint", 4}, {"Container", 1}, {"CPing", 5}, {"CPointData", 2}, {"CTransducerData", 2},
        {"CRDKNodeData", 3}, {"CTransducer", 5}, {"CSystem", 6}, {"CGeodetic", 2}, {"CConfiguration", 1},
        {"CRDKVehicle", 1}, {"CNodeDefinition", 1}, {"CHistoryItem", 2}, {"CHistory", 1}, {"CFixData", 2}, {"CRDKNode", 1}};
    for (const auto& [name, schema] : classes) {
        CRuntimeClass* pClass = CRuntimeClass::FromName(name);
        ASSERT_NE(pClass, nullptr) << name;
        EXPECT_EQ(pClass->m_wSchema, schema) << name;
        std::unique_ptr<CObject> p(pClass->CreateObject());
        ASSERT_NE(p, nullptr) << name;
        EXPECT_STREQ(p->GetRuntimeClass()->m_lpszClassName, name);
    }
}

Bytes WriteObjects(std::initializer_list<const CObject*> objects)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        for (const CObject* p : objects)
            ar.WriteObject(p);
        // Closing flushes what the archive still buffers; the file length taken below would
        // otherwise miss it.
        ar.Close();
    }
    Bytes out(static_cast<size_t>(file.GetLength()));
    // Writing left the file position at the end, so a read without the seek would return no bytes.
    file.SeekToBegin();
    file.Read(out.data(), static_cast<UINT>(out.size()));
    return out;
}

TEST(RecordObjects, ExtractionReadsWhatWriteObjectWrote)
{
    CPointData p;
    // The selector 3 sets the raw and the corrected position together; both are looked at after
    // the read.
    p.SetPositions(3, 1.0, 2.0, 3.0);
    CTransducerData t;
    t.SetPosition(4.0, 5.0, 6.0);
    CRDKNodeData n;
    n.m_nStatus = 0x10000000;
    CTransducer tr;
    tr.m_nTransducer = 8;
    tr.m_Pings.SetSize(2);
    Bytes b = WriteObjects({&p, &t, &n, &tr, &p, nullptr});
    // The file works directly on the memory of b, which therefore has to outlive both the file and
    // the archive.
    CMemFile file(b.data(), static_cast<UINT>(b.size()));
    CArchive ar(&file, CArchive::load);
    CPointData* pp = nullptr;
    CTransducerData* pt = nullptr;
    CRDKNodeData* pn = nullptr;
    CTransducer* ptr = nullptr;
    CPointData* again = nullptr;
    // Starts out non-null so that the last check proves the extraction stored a null pointer.
    CPointData* none = &p;
    // Extraction must follow the order of writing, because each stored object is checked against
    // the class of the pointer that receives it.
    ar >> pp >> pt >> pn >> ptr >> again >> none;
    std::unique_ptr<CObject> own[] = {std::unique_ptr<CObject>(pp), std::unique_ptr<CObject>(pt),
                                      std::unique_ptr<CObject>(pn), std::unique_ptr<CObject>(ptr),
                                      std::unique_ptr<CObject>(again)};
    ASSERT_TRUE(pp && pt && pn && ptr && again);
    // Coordinates are held as hundredths of the value set, so 3.0 comes back as 300.
    EXPECT_EQ(pp->m_CorrectedPosition[2], 300);
    EXPECT_EQ(pt->m_Position[1], 500);
    EXPECT_EQ(pn->m_nStatus, 0x10000000u);
    EXPECT_EQ(ptr->m_nTransducer, 8u);
    EXPECT_EQ(ptr->m_Pings.GetSize(), 2);
    EXPECT_EQ(again->m_RawPosition[0], 100);
    EXPECT_EQ(none, nullptr);
}

// Returns 0 when a CTransducer is extracted, otherwise the cause of the archive exception.
int CauseOfRead(const Bytes& b)
{
    // The memory file needs a writable buffer, and b is const.
    Bytes copy(b);
    CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
    CArchive ar(&file, CArchive::load);
    CTransducer* p = nullptr;
    try {
        ar >> p;
    } catch (CArchiveException* e) {
        int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    // Reached only when extraction succeeded; after a throw p has received no object.
    delete p;
    return 0;
}

TEST(RecordObjects, ExtractionRefusals)
{
    CTransducer tr;
    Bytes good = WriteObjects({&tr});
    EXPECT_EQ(CauseOfRead(good), 0);
    // Each damaged variant starts from a fresh copy of the good bytes, so one fault alone decides
    // the cause. The class has schema 5, which makes the 4 a mismatch.
    Bytes schema = good;
    schema[2] = 4; // a stored schema other than the class's
    EXPECT_EQ(CauseOfRead(schema), CArchiveException::badSchema);
    CPointData p;
    // The stored class is registered and readable, but it is not the CTransducer that the
    // extraction asks for.
    EXPECT_EQ(CauseOfRead(WriteObjects({&p})), CArchiveException::badClass); // another kind
    Bytes unknown = good;
    unknown[5] = 'X'; // "CXansducer" is not registered
    EXPECT_EQ(CauseOfRead(unknown), CArchiveException::badClass);
    // Read as a little-endian word this is 0x8001, a reference to class number 1 already seen in
    // the archive, and none has been read yet.
    EXPECT_EQ(CauseOfRead(Bytes{0x01, 0x80}), CArchiveException::badIndex);
    Bytes cut(good.begin(), good.end() - 1);
    EXPECT_EQ(CauseOfRead(cut), CArchiveException::endOfFile); // the object is deleted, nothing leaks
}

} // namespace
