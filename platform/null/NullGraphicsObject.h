#pragma once

#include "platform/null/NullGraphicsShared.h"

#include <cstdint>
#include <memory>

/// What every object of the null graphics backend has besides its interface: an id for the call
/// log, a place among the live objects, and a count of the device's bindings of it (so that the
/// references callers hold can be told apart from the device's own).
class NullGraphicsObject
{
public:
    /// `tracked` objects are listed among the live objects and log their destruction; a texture
    /// level's surface is not (its texture is).
    NullGraphicsObject(std::shared_ptr<NullGraphicsShared> shared, bool tracked);
    virtual ~NullGraphicsObject();
    NullGraphicsObject(const NullGraphicsObject&) = delete;
    NullGraphicsObject& operator=(const NullGraphicsObject&) = delete;

    uint32_t GetObjectId() const { return m_objectId; }

    /// The device took or gave back a binding reference.
    virtual void AddBinding() { ++m_bindingCount; }
    virtual void RemoveBinding() { --m_bindingCount; }
    uint32_t GetBindingCount() const { return m_bindingCount; }

    /// References held by callers: the count less the device's bindings and own reference.
    virtual uint32_t GetCallerReferenceCount() const = 0;
    /// Whether callers must have released the object before a Reset (default-pool resources,
    /// queries, the device's own surfaces).
    virtual bool MustBeReleasedBeforeReset() const = 0;

protected:
    RecordingCallLog& Log() { return m_shared->GetLog(); }
    NullGraphicsShared& Shared() { return *m_shared; }
    const std::shared_ptr<NullGraphicsShared>& SharedPointer() const { return m_shared; }

private:
    std::shared_ptr<NullGraphicsShared> m_shared;
    uint32_t m_objectId = 0;
    uint32_t m_bindingCount = 0;
    bool m_tracked = true;
};

/// The id of an object of the null backend for the call log; 0 for null and foreign objects.
template <class T>
uint32_t GetNullObjectId(const T* object)
{
    const auto* tracked = dynamic_cast<const NullGraphicsObject*>(object);
    return tracked != nullptr ? tracked->GetObjectId() : 0;
}
