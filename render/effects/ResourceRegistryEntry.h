#pragma once

#include <atomic>
#include <cstdint>

/// The base of every object the resource registry holds (compiled effects, material parameter
/// sets, texture references, render-target pairs): its 64-bit key and a reference count that
/// starts at 1. Reaching 0 calls OnLastRelease, which gives up what the object holds; the object
/// itself is deleted by whoever registered it.
class RegistryEntry
{
public:
    RegistryEntry(uint32_t keyLow, uint32_t keyHigh) : m_keyLow(keyLow), m_keyHigh(keyHigh) {}
    virtual ~RegistryEntry() = default;
    RegistryEntry(const RegistryEntry&) = delete;
    RegistryEntry& operator=(const RegistryEntry&) = delete;

    uint32_t GetKeyLow() const { return m_keyLow; }
    uint32_t GetKeyHigh() const { return m_keyHigh; }
    uint64_t GetKey() const { return (uint64_t(m_keyHigh) << 32) | m_keyLow; }

    /// Takes one more reference; answers the new count.
    uint32_t AddRef() { return m_referenceCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    /// Gives one reference back; at 0 calls OnLastRelease. A count already at 0 stays there (and
    /// OnLastRelease is not called twice). Answers the count left.
    uint32_t Release()
    {
        uint32_t count = m_referenceCount.load(std::memory_order_relaxed);
        while (count != 0 && !m_referenceCount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel))
        {
        }
        if (count == 1)
            OnLastRelease();
        return count == 0 ? 0 : count - 1;
    }
    uint32_t GetReferenceCount() const { return m_referenceCount.load(std::memory_order_relaxed); }
    /// Sets the count and answers the old one (a replacing object takes over the count).
    uint32_t ExchangeReferenceCount(uint32_t count) { return m_referenceCount.exchange(count, std::memory_order_acq_rel); }

    /// Gives up what the object holds: called when the count reaches 0 and when a newer object
    /// replaces this one in the registry.
    virtual void OnLastRelease() {}

private:
    uint32_t m_keyLow;
    uint32_t m_keyHigh;
    std::atomic<uint32_t> m_referenceCount{1};
};
