#include "datafiles/FootPrintInfo.h"

#include "datafiles/RDKArchive.h"

namespace FootPrintInfo {

IMPLEMENT_SERIAL(Container, CObject, 1)

Container::Container(const Container& other) : CObject()
{
    *this = other;
}

Container::Container(Container&& other) noexcept : CObject(), m_Map(std::move(other.m_Map))
{
    other.m_Map.clear();
}

Container& Container::operator=(const Container& other)
{
    if (this != &other) {
        Level1 copy(other.m_Map);
        m_Map.swap(copy);
    }
    return *this;
}

Container& Container::operator=(Container&& other) noexcept
{
    if (this != &other) {
        m_Map.swap(other.m_Map);
        other.m_Map.clear();
    }
    return *this;
}

void Container::Add(const Entry& entry, BYTE mark)
{
    m_Map[entry.Key1][entry.Key2][entry.Key3][entry.Key4].push_back(Pair{entry.Value, mark});
}

void Container::Insert(signed char key1, LONG key2, LONG key3, DWORD key4, const PairList& list)
{
    m_Map[key1][key2][key3].emplace(key4, list);
}

namespace {

LONG ReadLevelCount(CArchive& ar, UINT nSmallest)
{
    LONG n;
    ar >> n;
    if (n > 0)
        RDKArchive::CheckCount(ar, static_cast<ULONGLONG>(n), nSmallest);
    return n;
}

} // namespace

void Container::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << Version << static_cast<DWORD>(m_Map.size());
        for (const auto& [k1, l2] : m_Map) {
            ar << static_cast<LONG>(k1) << static_cast<DWORD>(l2.size());
            for (const auto& [k2, l3] : l2) {
                ar << k2 << static_cast<DWORD>(l3.size());
                for (const auto& [k3, l4] : l3) {
                    ar << k3 << static_cast<DWORD>(l4.size());
                    for (const auto& [k4, list] : l4) {
                        ar << k4 << static_cast<DWORD>(list.size());
                        for (const Pair& p : list)
                            ar << p.Value << p.Mark;
                    }
                }
            }
        }
        return;
    }
    Clear();
    BYTE nVersion;
    ar >> nVersion;
    if (nVersion != Version)
        RDKArchive::ThrowBadVersion(ar, "(PipeMarker::SourceInfo)");
    LONG n1 = ReadLevelCount(ar, SmallestLevelEntry);
    for (LONG i1 = 0; i1 < n1; ++i1) {
        LONG k1;
        ar >> k1;
        LONG n2 = ReadLevelCount(ar, SmallestLevelEntry);
        for (LONG i2 = 0; i2 < n2; ++i2) {
            LONG k2;
            ar >> k2;
            LONG n3 = ReadLevelCount(ar, SmallestLevelEntry);
            for (LONG i3 = 0; i3 < n3; ++i3) {
                LONG k3;
                ar >> k3;
                LONG n4 = ReadLevelCount(ar, SmallestLevelEntry);
                for (LONG i4 = 0; i4 < n4; ++i4) {
                    DWORD k4;
                    ar >> k4;
                    LONG nPairs = ReadLevelCount(ar, SmallestPair);
                    PairList list;
                    if (nPairs > 0)
                        list.reserve(static_cast<size_t>(nPairs));
                    for (LONG p = 0; p < nPairs; ++p) {
                        Pair pair;
                        ar >> pair.Value >> pair.Mark;
                        list.push_back(pair);
                    }
                    Insert(static_cast<signed char>(k1 & 0xFF), k2, k3, k4, list);
                }
            }
        }
    }
}

ContainerIterator::ContainerIterator(const Container& container) : m_pContainer(&container)
{
    First();
}

bool ContainerIterator::Descend(int fromLevel)
{
    const Level1& map = m_pContainer->GetMap();
    if (fromLevel <= 1) {
        m_it1 = map.begin();
        if (m_it1 == map.end())
            return false;
    }
    if (fromLevel <= 2) {
        m_it2 = m_it1->second.begin();
        if (m_it2 == m_it1->second.end())
            return false;
    }
    if (fromLevel <= 3) {
        m_it3 = m_it2->second.begin();
        if (m_it3 == m_it2->second.end())
            return false;
    }
    if (fromLevel <= 4) {
        m_it4 = m_it3->second.begin();
        if (m_it4 == m_it3->second.end())
            return false;
    }
    m_nPair = 0;
    return !m_it4->second.empty();
}

bool ContainerIterator::First()
{
    m_bAtEnd = !Descend(1);
    return !m_bAtEnd;
}

bool ContainerIterator::IsValid() const
{
    return !m_bAtEnd && m_nPair < m_it4->second.size();
}

bool ContainerIterator::Advance()
{
    if (m_bAtEnd)
        return false;
    if (++m_nPair < m_it4->second.size())
        return true;
    // Climb until a level has a next entry, then take the first of everything below.
    int level = 4;
    if (++m_it4 == m_it3->second.end()) {
        level = 3;
        if (++m_it3 == m_it2->second.end()) {
            level = 2;
            if (++m_it2 == m_it1->second.end()) {
                level = 1;
                if (++m_it1 == m_pContainer->GetMap().end()) {
                    m_bAtEnd = true;
                    return false;
                }
            }
        }
    }
    m_bAtEnd = !Descend(level + 1);
    return !m_bAtEnd;
}

bool ContainerIterator::Next(Entry& entry, BYTE& mark)
{
    if (!IsValid())
        return false;
    const Pair& p = m_it4->second[m_nPair];
    entry.Key1 = m_it1->first;
    entry.Key2 = m_it2->first;
    entry.Key3 = m_it3->first;
    entry.Key4 = m_it4->first;
    entry.Value = p.Value;
    mark = p.Mark;
    Advance();
    return true;
}

} // namespace FootPrintInfo
