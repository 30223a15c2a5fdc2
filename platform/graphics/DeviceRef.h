#pragma once

#include <utility>

/// Holds one reference to a device object and returns it when it goes out of scope: for callers
/// and tests that keep an object in a local or a member (see DeviceObject for the rule).
template <class T>
class DeviceRef
{
public:
    DeviceRef() = default;
    /// Takes over a reference the caller already owns (it is not added to).
    explicit DeviceRef(T* owned) : m_object(owned) {}
    ~DeviceRef() { Reset(); }
    DeviceRef(const DeviceRef& other) : m_object(other.m_object)
    {
        if (m_object != nullptr)
            m_object->AddRef();
    }
    DeviceRef(DeviceRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    DeviceRef& operator=(DeviceRef other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

    /// Releases the held reference (if any).
    void Reset()
    {
        if (m_object != nullptr)
            std::exchange(m_object, nullptr)->Release();
    }
    /// Releases the held reference and gives the slot to a call that hands out a new one:
    /// `factory.CreateTexture(..., texture.Out())`.
    T*& Out()
    {
        Reset();
        return m_object;
    }
    /// Gives up the reference to the caller without releasing it.
    T* Detach() { return std::exchange(m_object, nullptr); }

private:
    T* m_object = nullptr;
};
