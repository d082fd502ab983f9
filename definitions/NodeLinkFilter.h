// The options of a walk over the node graph of a computation set-up: which
// links and observations it follows, in which direction, and which objects
// it accepts. A plain value of four words, copied freely.
#pragma once

#include <cstdint>

class NodeLinkFilter {
public:
    // Bits of the flags word.
    static constexpr uint32_t kFollowLinks = 0x1;        // the "Node Link" records
    static constexpr uint32_t kFollowObservations = 0x2; // used entries between moving nodes of two objects
    static constexpr uint32_t kWalkOnFromFound = 0x4;    // repeat the walk from each object found
    // Bits of the direction mask.
    static constexpr uint32_t kFromStart = 0x1; // start object's node to another object's node
    static constexpr uint32_t kToStart = 0x2;   // another object's node to the start object's node
    // Bit of the options word: skip the linkable-object test.
    static constexpr uint32_t kAcceptAllObjects = 0x2;

    NodeLinkFilter(uint32_t flags, uint32_t direction, uint32_t options, uint32_t fourth)
        : m_flags(flags), m_direction(direction), m_options(options), m_fourth(fourth)
    {
    }
    ~NodeLinkFilter() = default;

    bool FollowLinks() const { return HasFlags(kFollowLinks); }
    bool FollowObservations() const { return HasFlags(kFollowObservations); }
    bool WalkOnFromFound() const { return HasFlags(kWalkOnFromFound); }
    bool AcceptAllObjects() const { return (m_options & kAcceptAllObjects) == kAcceptAllObjects; }
    // All bits of the mask set; a mask of 0 always holds.
    bool HasFlags(uint32_t mask) const { return (m_flags & mask) == mask; }
    bool HasDirection(uint32_t mask) const { return (m_direction & mask) == mask; }

    uint32_t GetFlags() const { return m_flags; }
    uint32_t GetDirection() const { return m_direction; }
    uint32_t GetOptions() const { return m_options; }
    uint32_t GetFourthWord() const { return m_fourth; }

    void SetFlags(uint32_t flags) { m_flags = flags; }
    void SetDirection(uint32_t direction) { m_direction = direction; }
    void SetOptions(uint32_t options) { m_options = options; }
    void SetFourthWord(uint32_t fourth) { m_fourth = fourth; }
    void SetWalkOnFromFound(bool on) { Set(m_flags, kWalkOnFromFound, on); }
    void SetAcceptAllObjects(bool on) { Set(m_options, kAcceptAllObjects, on); }

    NodeLinkFilter WithFlags(uint32_t flags) const { return {flags, m_direction, m_options, m_fourth}; }
    NodeLinkFilter WithDirection(uint32_t direction) const { return {m_flags, direction, m_options, m_fourth}; }
    NodeLinkFilter WithOptions(uint32_t options) const { return {m_flags, m_direction, options, m_fourth}; }
    NodeLinkFilter WithFourthWord(uint32_t fourth) const { return {m_flags, m_direction, m_options, fourth}; }

private:
    static void Set(uint32_t& word, uint32_t bit, bool on) { word = on ? (word | bit) : (word & ~bit); }

    uint32_t m_flags;
    uint32_t m_direction;
    uint32_t m_options;
    uint32_t m_fourth;
};
