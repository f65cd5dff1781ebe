// A value shared between the simulation's worker thread and painting on the interface thread.
//
// Painting only needs some recent value, never a consistent set, so relaxed loads and stores are
// enough: on common processors they compile to plain moves, yet the program stays free of data
// races in the C++ sense (and clean under ThreadSanitizer). Reads and writes look like those of
// a plain member, so model code can keep using `m_tokens` and `m_tokens = n`.
#pragma once

#include <atomic>

template <typename T>
class RelaxedAtomic {
public:
    RelaxedAtomic(T value = T()) : m_value(value) {}
    RelaxedAtomic(const RelaxedAtomic& other) : m_value(other.load()) {}
    RelaxedAtomic& operator=(const RelaxedAtomic& other)
    {
        store(other.load());
        return *this;
    }
    RelaxedAtomic& operator=(T value)
    {
        store(value);
        return *this;
    }

    T load() const { return m_value.load(std::memory_order_relaxed); }
    void store(T value) { m_value.store(value, std::memory_order_relaxed); }
    operator T() const { return load(); }

    // Read-modify-write through load and store: only one thread ever writes a given value.
    RelaxedAtomic& operator+=(T delta)
    {
        store(load() + delta);
        return *this;
    }
    RelaxedAtomic& operator-=(T delta)
    {
        store(load() - delta);
        return *this;
    }
    RelaxedAtomic& operator++()
    {
        store(load() + 1);
        return *this;
    }
    RelaxedAtomic& operator--()
    {
        store(load() - 1);
        return *this;
    }

private:
    std::atomic<T> m_value;
};
