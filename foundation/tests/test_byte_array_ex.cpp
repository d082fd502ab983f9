/*
 * Exercises the MFC-style byte containers: searching, splitting and dumping byte arrays, the plain
 * and the locked queue, memory files that write into a caller's array or vector, and the deep-copy
 * helpers. Expected contents are written as standard vectors, and small converters turn the
 * containers into the same form for comparison. The file tests follow one order: attach the
 * storage, run an archive over the file, close the archive so that its buffer reaches the file,
 * then detach to get the storage at its true length. Failures arrive as exceptions thrown by
 * pointer, which a helper catches and deletes.
 */
#include "foundation/ByteArrayEx.h"
#include "foundation/ByteArrayFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// Lets the tests state array contents as a braced list of byte values.
CByteArrayEx Make(const Bytes& b)
{
    return CByteArrayEx(b.data(), static_cast<int>(b.size()));
}

// Takes the base type, so it serves plain arrays, extended ones and queue entries alike. The
// result is a copy and stays valid when the array changes.
Bytes Of(const CByteArray& a)
{
    return Bytes(a.GetData(), a.GetData() + a.GetSize());
}

std::vector<Bytes> Pieces(const CByteArrayExArray& array)
{
    std::vector<Bytes> out;
    for (INT_PTR i = 0; i < array.GetSize(); ++i)
        out.push_back(Of(array[i]));
    return out;
}

// MFC throws exceptions as pointers, and whoever catches one has to call Delete() on it. The type
// is named by the caller, and an exception of an unrelated type passes through to gtest.
template <typename Exception, typename Call> bool Raises(Call&& call)
{
    try {
        call();
    } catch (Exception* e) {
        e->Delete();
        return true;
    }
    return false;
}

TEST(CByteArrayExTest, ConstructionAndComparison)
{
    const CByteArrayEx text(CString("ABC"));
    EXPECT_EQ(Of(text), (Bytes{0x41, 0x42, 0x43}));
    EXPECT_EQ(Of(CByteArrayEx(CString("a\0b", 3))), (Bytes{'a', 0, 'b'}));
    // A null pointer outweighs the count: the array is empty and nothing is read.
    EXPECT_EQ(CByteArrayEx(nullptr, 5).GetSize(), 0);
    CByteArrayEx a = Make({1, 2});
    // Append returns the new total size, not the number of bytes added, so the two calls that add
    // nothing still return 4.
    EXPECT_EQ(a.Append(reinterpret_cast<const BYTE*>("\x03\x04"), 2), 4);
    EXPECT_EQ(a.Append(nullptr, 3), 4);
    EXPECT_EQ(a.Append(reinterpret_cast<const BYTE*>("x"), 0), 4);
    EXPECT_TRUE(a == Make({1, 2, 3, 4}));
    EXPECT_TRUE(a != Make({1, 2, 3}));
    EXPECT_TRUE(a != Make({1, 2, 3, 5}));
    EXPECT_TRUE(CByteArrayEx() == CByteArray());
    a.SetBytes(reinterpret_cast<const BYTE*>("z"), 1);
    EXPECT_EQ(Of(a), (Bytes{'z'}));
    CByteArray plain;
    plain.Add(9);
    a.Assign(plain);
    EXPECT_EQ(Of(a), (Bytes{9}));
}

TEST(CByteArrayExTest, Searches)
{
    const CByteArrayEx aba = Make({0x41, 0x42, 0x41});
    struct FindCase {
        BYTE value;
        int start;
        bool reverse;
        int result;
    };
    // A reverse search runs from the end whatever the start is: from 0 it finds index 2. The start
    // still has to be a valid index, so 3, the size, gives -1 in both directions.
    const FindCase finds[] = {
        {0x41, 0, false, 0}, {0x41, 1, false, 2}, {0x41, 0, true, 2}, {0x41, 2, true, 2},
        {0x43, 0, false, -1}, {0x41, -1, false, -1}, {0x41, 3, false, -1}, {0x41, 3, true, -1},
    };
    for (const auto& f : finds)
        EXPECT_EQ(aba.Find(f.value, f.start, f.reverse), f.result) << f.start << f.reverse;
    EXPECT_EQ(CByteArrayEx().Find(0, 0), -1);

    EXPECT_EQ(aba.FindOneOf(Make({0x43, 0x42}), 0), 1);
    EXPECT_EQ(aba.FindOneOf(Make({0x43}), 0), -1);
    EXPECT_EQ(aba.FindOneOf(CByteArray(), 0), -1);

    // The separator pair for the searches below. A partial match, such as a lone 0D at the end of
    // the data, does not count.
    const CByteArrayEx crlf = Make({0x0D, 0x0A});
    struct SeqCase {
        Bytes data;
        int start;
        int minDistance;
        bool reverse;
        int result;
    };
    // A forward search returns the index of the last byte of the match, a reverse one that of its
    // first byte: in 0D 0A 41 0D 0A the second pair is reported as 4 and as 3. With minDistance 2
    // the first pair, ending at index 1, is skipped; with 1 it is accepted, and -1 sets no limit.
    const SeqCase seqs[] = {
        {{0x41, 0x0D, 0x0A, 0x42}, 0, -1, false, 2},
        {{0x0D, 0x0A, 0x41, 0x0D, 0x0A}, 0, -1, true, 3},
        {{0x0D, 0x0A, 0x41, 0x0D, 0x0A}, 4, -1, true, 3}, // start only range-checked
        {{0x0D, 0x0A, 0x41, 0x0D, 0x0A}, 0, 2, false, 4},  // first occurrence too close
        {{0x0D, 0x0A, 0x41, 0x0D, 0x0A}, 0, 1, false, 1},
        {{0x0D, 0x0A, 0x41, 0x0D, 0x0A}, 0, 5, false, -1},
        {{0x41, 0x0D}, 0, -1, false, -1},                  // cut off at the end
        {{0x0D}, 0, -1, true, -1},
        {{0x41, 0x0D, 0x0A}, 3, -1, false, -1},
    };
    for (const auto& s : seqs)
        EXPECT_EQ(Make(s.data).FindSequence(crlf, s.start, s.minDistance, s.reverse), s.result)
            << s.start << " " << s.minDistance << " " << s.reverse;
    EXPECT_EQ(aba.FindSequence(CByteArray(), 0), -1);
}

TEST(CByteArrayExTest, HexTextAndDump)
{
    CByteArrayEx a;
    // Digits are taken in pairs and a single one left at the end is dropped. A pair without any
    // hex digit still produces a byte, 00, so the input is not rejected.
    a.FromHexString("0aFF7");
    EXPECT_EQ(Of(a), (Bytes{0x0A, 0xFF}));
    a.FromHexString("zz");
    EXPECT_EQ(Of(a), (Bytes{0x00}));
    a.FromHexString("1z41");
    EXPECT_EQ(Of(a), (Bytes{0x01, 0x41})); // "%2X" takes the 1 of 1z
    a.FromHexString("");
    EXPECT_EQ(a.GetSize(), 0);

    CString dump;
    const CByteArrayEx three = Make({1, 2, 3});
    three.HexDump(dump, 2, true);
    // A line holds the decimal offset, the hex offset and then the bytes, a blank after each one,
    // including the last.
    EXPECT_EQ(dump, CString("0 0: 01 02 \n2 2: 03 \n"));
    // A width of 0 means one unbroken run: no blanks, no line end, and no offsets although they
    // are asked for.
    three.HexDump(dump, 0, true);
    EXPECT_EQ(dump, CString("010203"));
    three.HexDump(dump, 4, false);
    EXPECT_EQ(dump, CString("01 02 03 \n"));
    // The string is cleared even when there is nothing to dump; otherwise the previous result
    // would still be in it.
    CByteArrayEx().HexDump(dump, 2, true);
    EXPECT_EQ(dump, CString(""));

    Bytes many(300, 0xAB);
    CByteArrayEx big = Make(many);
    big.HexDump(dump, 256, true);
    EXPECT_EQ(dump.Left(9), CString("  0 000: "));
    // The second line starts right after the first line end; its offset 256 appears as 100 in hex.
    EXPECT_EQ(dump.Find("256 100: AB AB AB"), dump.Find('\n') + 1);
    // Both offset columns are as wide as the size written in decimal. The size 10 would be the
    // single digit A in hex, yet the hex column shows two digits.
    Bytes ten(10, 1);
    Make(ten).HexDump(dump, 8, true);
    EXPECT_EQ(dump, CString(" 0 00: 01 01 01 01 01 01 01 01 \n 8 08: 01 01 \n")); // 10 has two digits
}

TEST(CByteArrayExArrayTest, Splits)
{
    // Reused for the whole test: a split replaces the pieces of the one before.
    CByteArrayExArray pieces;
    // Empty pieces are dropped, so leading, doubled and trailing separators leave no trace: six
    // bytes give two pieces.
    EXPECT_EQ(pieces.Split(Make({0x2C, 0x41, 0x2C, 0x2C, 0x42, 0x2C}), 0x2C), 2);
    EXPECT_EQ(Pieces(pieces), (std::vector<Bytes>{{0x41}, {0x42}}));
    EXPECT_EQ(pieces.Split(Make({1, 2, 3}), 0x2C), 1);
    EXPECT_EQ(Pieces(pieces), (std::vector<Bytes>{{1, 2, 3}}));
    // Nothing to split gives -1 and an emptied array. Data made only of separators is different:
    // it gives 0.
    EXPECT_EQ(pieces.Split(CByteArray(), 0x2C), -1);
    EXPECT_EQ(pieces.GetSize(), 0);
    EXPECT_EQ(pieces.Split(Make({0x2C, 0x2C}), 0x2C), 0);

    EXPECT_EQ(pieces.SplitAny(Make({'a', ';', 'b', ',', ',', 'c'}), Make({',', ';'})), 3);
    EXPECT_EQ(Pieces(pieces), (std::vector<Bytes>{{'a'}, {'b'}, {'c'}}));
    // A split without any separator is refused with -1 and does not return the data as a single
    // piece.
    EXPECT_EQ(pieces.SplitAny(Make({'a'}), CByteArray()), -1);

    const CByteArrayEx crlf = Make({0x0D, 0x0A});
    EXPECT_EQ(pieces.SplitSequence(Make({0x41, 0x0D, 0x0A, 0x42, 0x0D, 0x0A, 0x43}), crlf, -1), 3);
    EXPECT_EQ(Pieces(pieces), (std::vector<Bytes>{{0x41}, {0x42}, {0x43}}));
    EXPECT_EQ(pieces.SplitSequence(Make({0x0D, 0x0A, 0x0D, 0x0A, 0x41}), crlf, -1), 1);
    EXPECT_EQ(Pieces(pieces), (std::vector<Bytes>{{0x41}}));
    // A separator too close to the start of a piece stays in the piece.
    EXPECT_EQ(pieces.SplitSequence(Make({0x41, 0x0D, 0x0A, 0x42, 0x42, 0x42, 0x0D, 0x0A, 0x43}), crlf, 4), 2);
    // With a minimum distance of 4 the first pair, ending at index 2, is too close and stays in
    // the piece; the second, ending at 7, splits.
    EXPECT_EQ(Pieces(pieces), (std::vector<Bytes>{{0x41, 0x0D, 0x0A, 0x42, 0x42, 0x42}, {0x43}}));
    // The end of the data closes the last piece even when that piece is
    // shorter than minDistance: it is kept, not dropped.
    EXPECT_EQ(pieces.SplitSequence(Make({0x41, 0x0D, 0x0A, 0x42}), crlf, 8), 1);
    EXPECT_EQ(Pieces(pieces), (std::vector<Bytes>{{0x41, 0x0D, 0x0A, 0x42}}));
    EXPECT_EQ(pieces.SplitSequence(Make({1}), CByteArray(), -1), -1);
}

TEST(CByteArrayFifoTest, PlainQueueIsFirstInFirstOut)
{
    CByteArrayFifo fifo;
    EXPECT_EQ(fifo.GetBlockSize(), 10);
    // Entries of different length, so that a swapped order or a mixed-up size would show.
    CByteArrayEx one = Make({1}), two = Make({2, 2});
    fifo.AddTail(one);
    fifo.AddTail(two);
    EXPECT_EQ(Of(fifo.RemoveHead()), (Bytes{1}));
    EXPECT_EQ(Of(fifo.RemoveHead()), (Bytes{2, 2}));
    EXPECT_TRUE(Raises<CInvalidArgException>([&] { fifo.RemoveHead(); }));
}

TEST(CByteArrayFifoSyncTest, EmptyRemoveRaisesAndReleasesTheLock)
{
    CByteArrayFifoSync fifo;
    // Both ends are tried, because a removal that left the lock held on its error path would block
    // other threads from then on.
    EXPECT_TRUE(Raises<CInvalidArgException>([&] { fifo.RemoveHead(); }));
    EXPECT_TRUE(Raises<CInvalidArgException>([&] { fifo.RemoveTail(); }));
    EXPECT_TRUE(fifo.IsEmpty());
    // Another thread can still take the lock.
    auto other = std::async(std::launch::async, [&] {
        fifo.AddTail(Make({7}));
        fifo.AddHead(Make({6}));
        return fifo.GetCount();
    });
    // The wait has to come from another thread: a lock that its owner may take again would hide a
    // missing release if this thread tried it.
    ASSERT_EQ(other.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(other.get(), 2);
    // 7 was added at the tail and 6 at the head, so the order is 6, 7 and the two removals take
    // one from each end.
    EXPECT_EQ(Of(fifo.RemoveTail()), (Bytes{7}));
    EXPECT_EQ(Of(fifo.RemoveHead()), (Bytes{6}));
}

// Buffer n holds its own number in four bytes and then n % 13 bytes of
// filler, so that lost, repeated, reordered or torn entries all show.
CByteArrayEx Numbered(uint32_t n)
{
    Bytes b{BYTE(n), BYTE(n >> 8), BYTE(n >> 16), BYTE(n >> 24)};
    // The length varies from 4 to 16 bytes. For n = 20 the entry is 14 00 00 00 followed by seven
    // bytes of 8C, the low byte of 140.
    b.insert(b.end(), n % 13, BYTE(n * 7));
    return Make(b);
}

TEST(CByteArrayFifoSyncTest, TwoThreadsEveryEntryOnceAndInOrder)
{
    CByteArrayFifoSync fifo;
    constexpr uint32_t count = 20000;
    // Ends the loop below if entries go missing; without it the consumer would wait forever on an
    // empty queue.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::thread producer([&] {
        for (uint32_t n = 0; n < count; ++n) {
            fifo.AddTail(Numbered(n));
            // Gives way now and then so that the queue runs both full and empty while the two
            // threads overlap.
            if (n % 64 == 0)
                std::this_thread::yield();
        }
    });
    uint32_t expected = 0;
    bool inOrder = true;
    while (expected < count && std::chrono::steady_clock::now() < deadline) {
        // The lock covers only the test for emptiness. Releasing it before RemoveHead is enough
        // here because this thread is the only one that removes: a queue seen as not empty cannot
        // become empty in between. A second consumer would break that.
        fifo.Lock();
        const bool empty = fifo.IsEmpty();
        fifo.Unlock();
        if (empty) {
            std::this_thread::yield();
            continue;
        }
        const CByteArrayEx got = fifo.RemoveHead();
        if (!(got == Numbered(expected))) {
            inOrder = false;
            // Leaves expected at the entry that did not match, which the message below reports.
            break;
        }
        ++expected;
    }
    // Joined before the checks and on every way out of the loop, since destroying a joinable
    // std::thread ends the program. Afterwards nobody else touches the queue, so IsEmpty needs no
    // lock.
    producer.join();
    EXPECT_TRUE(inOrder) << "entry " << expected;
    EXPECT_EQ(expected, count);
    EXPECT_TRUE(fifo.IsEmpty());
}

TEST(CByteArrayFileTest, ArchiveWritesIntoTheStorageAndReadsBack)
{
    CByteArray storage;
    {
        CByteArrayFile file(16);
        // TRUE lets the file enlarge the storage, which starts empty here, in steps of 16 bytes.
        file.Attach(&storage, TRUE);
        CArchive ar(&file, CArchive::store, 4096);
        ar << DWORD(0x01020304) << CString("hello");
        for (int i = 0; i < 40; ++i)
            ar << BYTE(i);
        // Pushes what the archive still buffers into the file. It has to come before Detach, after
        // which the file no longer has the storage.
        ar.Close();
        EXPECT_EQ(file.Detach(), &storage);
    }
    ASSERT_EQ(storage.GetSize(), 4 + 1 + 5 + 40); // exactly the file, not the grow steps
    EXPECT_EQ(storage[0], 0x04);
    // The string's one-byte length follows the four bytes of the number.
    EXPECT_EQ(storage[4], 5);

    CByteArrayFile reader(4096);
    // Attached without growth, the file takes the present size of the storage as its length, which
    // is what makes it readable.
    reader.Attach(&storage, FALSE);
    EXPECT_EQ(reader.GetLength(), static_cast<ULONGLONG>(storage.GetSize()));
    CArchive in(&reader, CArchive::load, 4096);
    DWORD v;
    CString s;
    in >> v >> s;
    EXPECT_EQ(v, 0x01020304u);
    EXPECT_EQ(s, CString("hello"));
    in.Close();
    reader.Detach();
    // Reading and detaching leave the size alone: 4 + 1 + 5 + 40.
    EXPECT_EQ(storage.GetSize(), 50);
}

TEST(CByteArrayFileTest, NoGrowthFailsTheWriteWithTheMemoryException)
{
    CByteArray storage;
    storage.SetSize(4);
    CByteArrayFile file(4096);
    // Growth is off, so the four bytes set above are all the room the file has.
    file.Attach(&storage, FALSE);
    EXPECT_FALSE(file.GetGrowAllowed());
    const BYTE eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_TRUE(Raises<CMemoryException>([&] {
        CArchive ar(&file, CArchive::store, 4096);
        // Eight bytes fit the archive's 4096-byte buffer, so the file sees them only at Close, and
        // the exception comes from there.
        ar.Write(eight, 8);
        ar.Close();
    }));
    // Within the storage the file can still be written.
    file.SeekToBegin();
    file.Write(eight, 4);
    file.Detach();
    EXPECT_EQ(Of(storage), (Bytes{1, 2, 3, 4}));
}

// A file destroyed while still attached leaves the caller's storage alone,
// so an exception between Attach and Detach loses no bytes.
TEST(CByteArrayFileTest, DestroyingAnAttachedFileKeepsTheStorage)
{
    CByteArray storage;
    for (BYTE b : {9, 8, 7})
        storage.Add(b);
    {
        CByteArrayFile file(4096);
        // Growth is allowed and nothing has been written; the three bytes must survive the
        // destructor as they are.
        file.Attach(&storage, TRUE);
    }
    EXPECT_EQ(Of(storage), (Bytes{9, 8, 7}));

    CByteArray written;
    try {
        CByteArrayFile file(4096);
        file.Attach(&written, TRUE);
        CArchive ar(&file, CArchive::store, 4096);
        ar << DWORD(0xAABBCCDD);
        ar.Close();
        // Thrown after the archive is closed but with the file still attached, so unwinding
        // destroys the file without a Detach. The four bytes already written must remain.
        throw std::runtime_error("serialisation failed later");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(Of(written), (Bytes{0xDD, 0xCC, 0xBB, 0xAA}));

    // Closing detaches as well.
    CByteArray closed;
    CByteArrayFile file(8);
    file.Attach(&closed, TRUE);
    file.Write("abc", 3);
    // Besides keeping the bytes, Close cuts the storage to the three written, although the grow
    // step is 8, and leaves the file without content of its own.
    file.Close();
    EXPECT_EQ(Of(closed), (Bytes{'a', 'b', 'c'}));
    EXPECT_EQ(file.GetLength(), 0u);
}

TEST(CByteArrayFileTest, StorageGivenAtConstructionStartsEmpty)
{
    CByteArray storage;
    storage.Add(0x55);
    {
        // Unlike Attach, this constructor ignores what the storage holds: the file starts with
        // length 0 and the old 0x55 is written over.
        CByteArrayFile file(&storage, 4);
        EXPECT_EQ(file.GetLength(), 0u);
        file.Write("xyzuvw", 6);
        // While attached, the storage may be larger than the file: six bytes in steps of 4 need at
        // least 8. Detach then cuts it to 6.
        EXPECT_GE(storage.GetSize(), 6); // grown in steps of 4
        EXPECT_EQ(storage.GetSize() % 4, 0);
        EXPECT_EQ(file.Detach(), &storage);
    }
    EXPECT_EQ(Of(storage), (Bytes{'x', 'y', 'z', 'u', 'v', 'w'}));
    CByteArrayFile untouched(&storage, 4);
}

TEST(ByteVectorFileTest, WritesAndReadsAVector)
{
    std::vector<uint8_t> storage;
    ByteVectorFile file(4096);
    file.Attach(&storage, TRUE);
    {
        CArchive ar(&file, CArchive::store, 4096);
        ar << double(1.5) << WORD(7);
        ar.Close();
    }
    EXPECT_EQ(file.Detach(), &storage);
    // Eight bytes for the double and two for the WORD, with neither padding nor unused growth left
    // behind.
    ASSERT_EQ(storage.size(), 10u);

    ByteVectorFile reader(4096);
    reader.Attach(&storage, FALSE);
    CArchive in(&reader, CArchive::load, 4096);
    double d;
    WORD w;
    in >> d >> w;
    EXPECT_EQ(d, 1.5);
    EXPECT_EQ(w, 7);
    in.Close();

    std::vector<uint8_t> empty;
    ByteVectorFile e(16);
    // An empty vector may be attached even without growth; reading from it returns 0 bytes and
    // raises nothing.
    e.Attach(&empty, FALSE);
    EXPECT_EQ(e.GetLength(), 0u);
    char none[4];
    EXPECT_EQ(e.Read(none, 4), 0u);
    e.Detach();
    EXPECT_TRUE(empty.empty());
}

TEST(ByteVectorFileTest, RuntimeClassesAndFilePath)
{
    CByteArrayFile a;
    ByteVectorFile v;
    // Only the array file has a runtime class of its own. The vector file reports its base, so
    // code that tells the two apart by class name would see just a CMemFile.
    EXPECT_STREQ(a.GetRuntimeClass()->m_lpszClassName, "CByteArrayFile");
    EXPECT_TRUE(a.IsKindOf(RUNTIME_CLASS(CMemFile)));
    EXPECT_STREQ(v.GetRuntimeClass()->m_lpszClassName, "CMemFile");
    a.SetFilePath("session");
    EXPECT_EQ(a.GetFilePath(), CString("session"));
    EXPECT_TRUE(Raises<CInvalidArgException>([&] { a.SetFilePath(nullptr); }));
}

TEST(CollectionCopies, DeepCopiesAndByteHelpers)
{
    int blocks[2][2] = {{1, 2}, {3, 4}};
    CPtrList srcList, dstList;
    srcList.AddTail(blocks[0]);
    srcList.AddTail(blocks[1]);
    // A block size of 0 is refused before anything is copied, and the destination stays empty.
    EXPECT_FALSE(CopyPtrList(dstList, srcList, 0));
    EXPECT_EQ(dstList.GetCount(), 0);
    EXPECT_TRUE(CopyPtrList(dstList, srcList, sizeof blocks[0]));
    ASSERT_EQ(dstList.GetCount(), 2);
    for (int i = 0; i < 2; ++i) {
        // The copies are separate allocations that belong to the caller, made as BYTE arrays,
        // hence the cast before delete[]. The address must differ from the source while the bytes
        // agree.
        BYTE* copy = static_cast<BYTE*>(dstList.RemoveHead());
        EXPECT_NE(static_cast<void*>(copy), static_cast<void*>(blocks[i]));
        EXPECT_EQ(std::memcmp(copy, blocks[i], sizeof blocks[i]), 0);
        delete[] copy;
    }

    CMapPtrToPtr srcMap, dstMap;
    int key;
    // Only the address of key matters; its value is never read. The copied map keeps the same key
    // pointers and duplicates just the blocks they lead to.
    srcMap.SetAt(&key, blocks[1]);
    EXPECT_FALSE(CopyPtrMap(dstMap, srcMap, 0));
    EXPECT_TRUE(CopyPtrMap(dstMap, srcMap, sizeof blocks[1]));
    void* value = nullptr;
    ASSERT_TRUE(dstMap.Lookup(&key, value));
    EXPECT_NE(value, static_cast<void*>(blocks[1]));
    EXPECT_EQ(std::memcmp(value, blocks[1], sizeof blocks[1]), 0);
    delete[] static_cast<BYTE*>(value);

    CPtrArray srcArray, dstArray;
    srcArray.Add(blocks[0]);
    // Two entries against one in the source: the copy must replace them and shrink the array, not
    // add to it. They are null, so nothing is lost when they go.
    dstArray.Add(nullptr);
    dstArray.Add(nullptr);
    EXPECT_FALSE(CopyPtrArray(dstArray, srcArray, 0));
    EXPECT_TRUE(CopyPtrArray(dstArray, srcArray, sizeof blocks[0]));
    ASSERT_EQ(dstArray.GetSize(), 1);
    EXPECT_EQ(std::memcmp(dstArray[0], blocks[0], sizeof blocks[0]), 0);
    delete[] static_cast<BYTE*>(dstArray[0]);

    CDWordArray d1, d2;
    d1.Add(5);
    d2.Add(1);
    d2.Add(2);
    // The destination is the first argument, and its longer old content is replaced, not merged.
    EXPECT_TRUE(CopyDWordArray(d2, d1));
    EXPECT_EQ(d2.GetSize(), 1);
    EXPECT_EQ(d2[0], 5u);

    CByteArray b;
    const BYTE data[] = {1, 2, 3};
    EXPECT_EQ(SetByteArray(b, data, 3), 3);
    // A null source returns 0 and leaves the array as it was, which the next line confirms; it
    // does not clear it.
    EXPECT_EQ(SetByteArray(b, nullptr, 3), 0);
    EXPECT_EQ(Of(b), (Bytes{1, 2, 3}));
    // Returns the total size after appending, so the two calls that add nothing return 5 as well.
    EXPECT_EQ(AppendToByteArray(b, data, 2), 5);
    EXPECT_EQ(AppendToByteArray(b, nullptr, 2), 5);
    EXPECT_EQ(AppendToByteArray(b, data, 0), 5);
    ReverseByteArray(b);
    EXPECT_EQ(Of(b), (Bytes{2, 1, 3, 2, 1}));
    CByteArray c;
    EXPECT_EQ(CopyByteArray(c, b), 5);
    EXPECT_EQ(Of(c), Of(b));
    BYTE raw[] = {1, 2, 3, 4};
    // Reverses only the first three bytes; the fourth shows that nothing beyond the count is
    // touched.
    ReverseBytes(raw, 3);
    EXPECT_EQ(Bytes(raw, raw + 4), (Bytes{3, 2, 1, 4}));
    // A null pointer or a negative count does nothing, so the bytes keep the order of the call
    // before.
    ReverseBytes(nullptr, 3);
    ReverseBytes(raw, -1);
    EXPECT_EQ(Bytes(raw, raw + 4), (Bytes{3, 2, 1, 4}));
}

} // namespace
