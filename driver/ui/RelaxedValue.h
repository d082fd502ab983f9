// One value that one thread writes and another reads without a lock. Each
// access is a relaxed atomic load or store: the reader sees the old or the
// new value, never a torn one, and the language sees no data race.
#pragma once

#include <atomic>

template <class T> class RelaxedValue
{
  public:
    RelaxedValue() : m_value(T{}) {}
    RelaxedValue(T value) : m_value(value) {}
    RelaxedValue(const RelaxedValue& other) : m_value(other.Get()) {}
    RelaxedValue& operator=(const RelaxedValue& other)
    {
        Set(other.Get());
        return *this;
    }
    RelaxedValue& operator=(T value)
    {
        Set(value);
        return *this;
    }

    T Get() const { return m_value.load(std::memory_order_relaxed); }
    void Set(T value) { m_value.store(value, std::memory_order_relaxed); }
    operator T() const { return Get(); }

  private:
    std::atomic<T> m_value;
};
