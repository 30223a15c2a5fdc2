#pragma once

#include "platform/graphics/DeviceObject.h"
#include "platform/null/NullGraphicsObject.h"

/// One binding slot of the null device (a texture stage, a stream, the indices, a target): the
/// device's own reference to what is bound, counted as a binding on the object.
template <class T>
class NullGraphicsBinding
{
public:
    NullGraphicsBinding() = default;
    ~NullGraphicsBinding() { Set(nullptr); }
    NullGraphicsBinding(const NullGraphicsBinding&) = delete;
    NullGraphicsBinding& operator=(const NullGraphicsBinding&) = delete;

    /// Whether the object (null allowed) was made by the null backend and so can be bound.
    static bool CanBind(T* object) { return object == nullptr || dynamic_cast<NullGraphicsObject*>(object) != nullptr; }

    /// Binds the object (null unbinds); the caller checked CanBind.
    void Set(T* object)
    {
        if (object != nullptr)
        {
            object->AddRef();
            dynamic_cast<NullGraphicsObject*>(object)->AddBinding();
        }
        T* old = m_object;
        m_object = object;
        if (old != nullptr)
        {
            dynamic_cast<NullGraphicsObject*>(old)->RemoveBinding();
            old->Release();
        }
    }
    T* Get() const { return m_object; }

private:
    T* m_object = nullptr;
};
