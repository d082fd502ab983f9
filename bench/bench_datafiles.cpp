// Survey data file records: a transducer of 100,000 pings with 16 footprints
// each written and read through a CArchive over a CMemFile, beside a plain
// loop over the same byte layout (memcpy into a buffer, and back into plain
// structs with a vector of footprints per ping). Each reader runs once before
// the timing, so that its first touches of fresh memory are not its figure;
// the figures are medians of repetitions.
#include "datafiles/Transducer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Builds one synthetic transducer, then times storing and loading it through the archive against
// hand-written loops that move the same fields one by one. Shared builds the object on first use
// and the benchmarks work from it: the writers take it or its plain copy, the readers take the
// bytes that Stored makes of it. The plain code depends on the exact layout Serialize produces, so
// a change to the stored record must be matched in the plain structs, PlainWrite and PlainReadOnce
// together.
constexpr int kPings = 100000;
constexpr int kFeet = 16;

CTransducer MakeTransducer()
{
    CTransducer t;
    t.m_Pings.SetSize(kPings);
    for (int i = 0; i < kPings; ++i) {
        CPing& p = t.m_Pings[i];
        p.m_dTime = 4.5e9 + i * 0.1;
        p.m_nFlags = 0x00040000;
        p.SetPosition(3, 500000.0 + i * 0.5, 6000000.0, -2.0);
        p.m_nPingNumber = static_cast<DWORD>(i);
        p.m_FootPrints.SetSize(kFeet);
        for (int k = 0; k < kFeet; ++k) {
            CFootPrint& f = p.m_FootPrints[k];
            f.m_nBeam = static_cast<WORD>(k);
            // The first offset runs from -20.0 at k = 0 to 17.5 at k = 15, in steps of 2.5.
            f.SetOffset(3, (k - 8) * 2.5, 0.1 * k, -20.0 - k);
            f.m_nFlags |= 0x00040000;
        }
    }
    t.RebuildIndex();
    return t;
}

const CTransducer& Shared()
{
    static const CTransducer t = MakeTransducer();
    return t;
}

std::vector<BYTE> Stored(const CTransducer& t)
{
    CMemFile file(1 << 20);
    CArchive ar(&file, CArchive::store, 1 << 16);
    const_cast<CTransducer&>(t).Serialize(ar);
    // Closing flushes what is still in the 64 KiB archive buffer; asked before that, GetLength
    // could miss the tail of the data.
    ar.Close();
    std::vector<BYTE> out(static_cast<size_t>(file.GetLength()));
    // Storing leaves the file position at the end, so it has to go back before the read.
    file.SeekToBegin();
    file.Read(out.data(), static_cast<UINT>(out.size()));
    return out;
}

void BM_TransducerWrite(benchmark::State& state)
{
    const CTransducer& t = Shared();
    size_t bytes = 0;
    for (auto _ : state) {
        // The large growth step, 16 MiB, keeps reallocation rare while the file grows to more than
        // 57 MB.
        CMemFile file(1 << 24);
        CArchive ar(&file, CArchive::store, 1 << 16);
        const_cast<CTransducer&>(t).Serialize(ar);
        ar.Close();
        bytes = static_cast<size_t>(file.GetLength());
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_TransducerRead(benchmark::State& state)
{
    std::vector<BYTE> bytes = Stored(Shared());
    // The file is laid over the caller's bytes, so they must outlive the call. Returning the
    // object by pointer leaves it to the caller when the pings are freed, which the timed loop
    // needs.
    auto read = [&bytes] {
        CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
        CArchive ar(&file, CArchive::load, 1 << 16);
        auto t = std::make_unique<CTransducer>();
        t->Serialize(ar);
        return t;
    };
    read(); // the first read, before the timing, meets pages never touched
    for (auto _ : state) {
        auto t = read();
        benchmark::DoNotOptimize(t->m_Pings.GetData());
        // Freeing what was read is not part of reading, here or in the plain loop.
        state.PauseTiming();
        t.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// The plain reference: the same fields, the same order, no archive.
struct PlainFoot {
    // Written field by field a footprint takes 1 + 2 + 6 + 6 + 4 + 1 + 6 + 4 = 30 bytes. Alignment
    // padding makes the struct itself larger, so it cannot be copied whole to or from the stored
    // layout.
    uint8_t version;
    uint16_t beam;
    int16_t raw[3], cor[3];
    uint32_t flags;
    uint8_t tag;
    uint16_t aux[3];
    uint32_t aux4;
};

// The fixed fields take 92 bytes in the stored layout. A 4-byte footprint count follows, which has
// no member here because feet.size() supplies it, then the footprints: with 16 of them, 92 + 4 +
// 16 * 30 = 576 bytes a ping.
struct PlainPing {
    uint8_t version;
    double time;
    int32_t raw[3], cor[3], shift[3];
    int16_t voff;
    uint32_t flags, number;
    uint16_t w1, w2;
    float f1, f2;
    uint32_t nOffsets;
    uint8_t info[5];
    uint8_t block[16];
    std::vector<PlainFoot> feet;
};

// An array argument keeps its array type, so int32_t[3] goes out as 12 bytes in one call. Copying
// with memcpy also allows unaligned targets, such as the time that follows the single version
// byte. T must be trivially copyable, and the caller must provide the room.
template <typename T>
void Put(BYTE*& p, const T& v)
{
    std::memcpy(p, &v, sizeof v);
    p += sizeof v;
}

template <typename T>
void Take(const BYTE*& p, T& v)
{
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
}

std::vector<PlainPing> PlainCopy(const CTransducer& t)
{
    std::vector<PlainPing> out(static_cast<size_t>(t.m_Pings.GetSize()));
    for (INT_PTR i = 0; i < t.m_Pings.GetSize(); ++i) {
        const CPing& p = t.m_Pings[i];
        PlainPing& q = out[static_cast<size_t>(i)];
        // The values are matched to the members by position, so reordering or adding a member of
        // PlainPing means changing this list too. The zeros are not read from the ping; they just
        // give PlainWrite fields of the right width.
        q = PlainPing{5, p.m_dTime, {}, {}, {}, p.m_nVerticalOffset, p.m_nFlags, p.m_nPingNumber, 0, 0, 0, 0, 0,
                      {1, 0, 0, 0, 0}, {}, {}};
        std::memcpy(q.raw, p.m_RawPosition, sizeof q.raw);
        std::memcpy(q.cor, p.m_CorrectedPosition, sizeof q.cor);
        for (INT_PTR k = 0; k < p.m_FootPrints.GetSize(); ++k) {
            const CFootPrint& f = p.m_FootPrints[k];
            PlainFoot g{4, f.m_nBeam, {}, {}, f.m_nFlags, 0, {}, 0};
            std::memcpy(g.raw, f.m_RawOffset, sizeof g.raw);
            std::memcpy(g.cor, f.m_CorrectedOffset, sizeof g.cor);
            q.feet.push_back(g);
        }
    }
    return out;
}

void PlainWrite(const std::vector<PlainPing>& pings, BYTE* p)
{
    for (const PlainPing& q : pings) {
        Put(p, q.version);
        Put(p, q.time);
        Put(p, q.raw);
        Put(p, q.cor);
        Put(p, q.shift);
        Put(p, q.voff);
        Put(p, q.flags);
        Put(p, q.number);
        Put(p, q.w1);
        Put(p, q.w2);
        Put(p, q.f1);
        Put(p, q.f2);
        Put(p, q.nOffsets);
        Put(p, q.info);
        Put(p, q.block);
        Put(p, static_cast<uint32_t>(q.feet.size()));
        for (const PlainFoot& g : q.feet) {
            Put(p, g.version);
            Put(p, g.beam);
            Put(p, g.raw);
            Put(p, g.cor);
            Put(p, g.flags);
            Put(p, g.tag);
            Put(p, g.aux);
            Put(p, g.aux4);
        }
    }
}

void BM_PlainWrite(benchmark::State& state)
{
    std::vector<PlainPing> pings = PlainCopy(Shared());
    size_t size = Stored(Shared()).size();
    for (auto _ : state) {
        std::vector<BYTE> buffer(size);
        // The pings start at byte 69: 65 bytes of transducer header, then the 4-byte ping count
        // that PlainReadOnce reads at offset 65. PlainWrite fills in neither.
        PlainWrite(pings, buffer.data() + 69);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// The plain loop's read of the stored transducer.
std::vector<PlainPing> PlainReadOnce(const std::vector<BYTE>& bytes)
{
    const BYTE* p = bytes.data() + 65;
    // Both this count and each ping's footprint count size a vector directly, and nothing checks
    // for the end of the data, so the bytes must be a complete result of Stored.
    uint32_t n;
    Take(p, n);
    std::vector<PlainPing> pings(n);
    for (PlainPing& q : pings) {
        Take(p, q.version);
        Take(p, q.time);
        Take(p, q.raw);
        Take(p, q.cor);
        Take(p, q.shift);
        Take(p, q.voff);
        Take(p, q.flags);
        Take(p, q.number);
        Take(p, q.w1);
        Take(p, q.w2);
        Take(p, q.f1);
        Take(p, q.f2);
        Take(p, q.nOffsets);
        Take(p, q.info);
        Take(p, q.block);
        uint32_t m;
        Take(p, m);
        q.feet.resize(m);
        for (PlainFoot& g : q.feet) {
            Take(p, g.version);
            Take(p, g.beam);
            Take(p, g.raw);
            Take(p, g.cor);
            Take(p, g.flags);
            Take(p, g.tag);
            Take(p, g.aux);
            Take(p, g.aux4);
        }
    }
    return pings;
}

void BM_PlainRead(benchmark::State& state)
{
    std::vector<BYTE> bytes = Stored(Shared());
    PlainReadOnce(bytes); // before the timing, as for the transducer
    for (auto _ : state) {
        std::vector<PlainPing> pings = PlainReadOnce(bytes);
        benchmark::DoNotOptimize(pings.data());
        state.PauseTiming();
        // Swapping with an empty temporary releases the pings and their footprint vectors while
        // the clock is stopped; clear would keep the outer storage until the end of the iteration,
        // when the clock runs again.
        std::vector<PlainPing>().swap(pings);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

} // namespace

// Each a median of repetitions.
BENCHMARK(BM_TransducerWrite)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
// The five single runs are left out of the report, which shows their aggregates, the median among
// them.
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_TransducerRead)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
