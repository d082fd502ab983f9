#include "platform/mfc/Afx.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

TEST(CCriticalSectionTest, RecursiveAndExclusiveBetweenThreads)
{
    CCriticalSection cs;
    ASSERT_TRUE(cs.Lock());
    ASSERT_TRUE(cs.Lock()); // the same thread enters again
    std::atomic<int> otherGot{-1};
    std::thread t([&] { otherGot = cs.Lock(50) ? 1 : 0; });
    t.join();
    EXPECT_EQ(otherGot, 0); // held twice here: the other thread times out
    cs.Unlock();
    std::thread t2([&] { otherGot = cs.Lock(50) ? 1 : 0; });
    t2.join();
    EXPECT_EQ(otherGot, 0); // still held once
    cs.Unlock();
    std::thread t3([&] {
        otherGot = cs.Lock(1000) ? 1 : 0;
        if (otherGot)
            cs.Unlock();
    });
    t3.join();
    EXPECT_EQ(otherGot, 1);
}

TEST(CSingleLockTest, GuardsACounterAndUnlocksInDestructor)
{
    CCriticalSection cs;
    long counter = 0;
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            CSingleLock lock(&cs, TRUE);
            ASSERT_TRUE(lock.IsLocked());
            ++counter;
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 40000);

    {
        CSingleLock lock(&cs);
        EXPECT_FALSE(lock.IsLocked());
        EXPECT_TRUE(lock.Lock());
        EXPECT_TRUE(lock.Lock()); // no second hold
        lock.Unlock();
        EXPECT_FALSE(lock.IsLocked());
        lock.Lock();
    }
    std::atomic<bool> free{false};
    std::thread c([&] {
        free = cs.Lock(1000);
        if (free)
            cs.Unlock();
    });
    c.join();
    EXPECT_TRUE(free);
}

class CShapeBase : public CObject {
    DECLARE_DYNAMIC(CShapeBase)
};
IMPLEMENT_DYNAMIC(CShapeBase, CObject)

class CShapeRecord : public CShapeBase {
    DECLARE_SERIAL(CShapeRecord)
public:
    int value = 5;
};
IMPLEMENT_SERIAL(CShapeRecord, CShapeBase, 3)

TEST(CObjectTest, RuntimeClassChainAndCreationByName)
{
    CShapeRecord r;
    EXPECT_TRUE(r.IsKindOf(RUNTIME_CLASS(CShapeRecord)));
    EXPECT_TRUE(r.IsKindOf(RUNTIME_CLASS(CShapeBase)));
    EXPECT_TRUE(r.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(r.IsKindOf(RUNTIME_CLASS(CFile)));
    EXPECT_STREQ(r.GetRuntimeClass()->m_lpszClassName, "CShapeRecord");
    EXPECT_EQ(r.GetRuntimeClass()->m_wSchema, 3u);
    EXPECT_TRUE(r.IsSerializable());

    CObject* made = CRuntimeClass::CreateObject("CShapeRecord");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetRuntimeClass(), RUNTIME_CLASS(CShapeRecord));
    EXPECT_EQ(static_cast<CShapeRecord*>(made)->value, 5);
    delete made;
    EXPECT_EQ(CRuntimeClass::CreateObject("CShapeBase"), nullptr); // no dynamic creation
    EXPECT_EQ(CRuntimeClass::FromName("NoSuchClass"), nullptr);
    EXPECT_EQ(CRuntimeClass::FromName("CMemFile"), RUNTIME_CLASS(CMemFile));

    CMemFile f;
    EXPECT_TRUE(f.IsKindOf(RUNTIME_CLASS(CFile)));
    CArchiveException* e = new CArchiveException(CArchiveException::badSchema, "File x");
    EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CException)));
    e->Delete();
}

} // namespace
