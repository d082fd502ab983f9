// The match of GDAL's features to the entities the scan read, by the
// handle each feature carries: the entity's own, or the one the exchange's
// file system gave it. Of entities that share a handle the next feature
// with it is the next entity's that GDAL makes a feature of, unless the
// last one matched is one GDAL makes several features of (a dimension, a
// leader, an array insert).
#include "dtm/exchange/drawing_exchange_internal.h"

#include <charconv>
#include <functional>

namespace dtm_exchange::detail
{

const DxfEntity* EntityMatcher::Match(const std::string& handle)
{
    if (!m_outline || handle.empty())
        return nullptr;
    const auto& all = m_outline->entities;
    const std::string& prefix = m_outline->copyPrefix;
    if (handle.starts_with(prefix)) {
        size_t k = 0;
        const char* digits = handle.data() + prefix.size();
        const auto [end, error] = std::from_chars(digits, handle.data() + handle.size(), k);
        if (error == std::errc() && end == handle.data() + handle.size() && k < all.size() &&
            !all[k].HasHandle())
            return Matched(k);
        return nullptr;
    }
    if (m_matched && all[m_last].Is(DxfEntity::kSeveral) && m_outline->HandleIs(m_last, handle))
        return &all[m_last];
    // The next entity with it is mostly the next entity, or one soon after.
    // An entity GDAL makes no feature of gives its place to the next one
    // with the handle; it takes the feature only where no other has it.
    const size_t from = m_matched ? m_last + 1 : 0;
    const size_t near = std::min(all.size(), from + 64);
    std::optional<size_t> leftOut;
    for (size_t k = from; k < near; ++k)
        if (m_outline->HandleIs(k, handle)) {
            if (!all[k].Is(DxfEntity::kNoFeature))
                return Matched(k);
            leftOut = leftOut.value_or(k);
        }
    if (leftOut && near == all.size())
        return Matched(*leftOut);
    if (m_byHandle.empty()) {
        for (size_t k = 0; k < all.size(); ++k)
            if (all[k].HasHandle())
                m_byHandle.emplace_back(Key(k), static_cast<std::uint32_t>(k));
        std::sort(m_byHandle.begin(), m_byHandle.end());
    }
    // The first after the last match that GDAL makes a feature of, else the
    // first after it; where none follows, the last before it.
    const std::uint64_t key = Key(handle);
    const auto first = std::lower_bound(m_byHandle.begin(), m_byHandle.end(), std::pair{key, std::uint32_t(0)});
    std::optional<size_t> before, after;
    leftOut.reset();
    for (auto it = first; it != m_byHandle.end() && it->first == key && !after; ++it)
        if (m_outline->HandleIs(it->second, handle)) {
            if (m_matched && it->second <= m_last)
                before = it->second;
            else if (all[it->second].Is(DxfEntity::kNoFeature))
                leftOut = leftOut.value_or(it->second);
            else
                after = it->second;
        }
    if (const auto k = after ? after : leftOut ? leftOut : before)
        return Matched(*k);
    return nullptr;
}

const DxfEntity* EntityMatcher::Matched(size_t k)
{
    m_matched = true;
    m_last = k;
    return &m_outline->entities[k];
}

std::uint64_t EntityMatcher::Key(std::string_view handle)
{
    return handle.size() <= 8 ? PackedHandle(handle) : std::hash<std::string_view>()(handle);
}

std::uint64_t EntityMatcher::Key(size_t k) const
{
    const DxfEntity& e = m_outline->entities[k];
    return e.Is(DxfEntity::kLongHandle) ? Key(m_outline->longHandles.at(k)) : e.handle;
}

} // namespace dtm_exchange::detail
