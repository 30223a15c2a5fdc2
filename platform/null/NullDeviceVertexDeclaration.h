/*
 * Owns a vertex layout fixed at construction and hands it out as a read-only view.
 */
#pragma once

#include "platform/graphics/DeviceVertexDeclaration.h"
#include "platform/null/NullGraphicsObject.h"

#include <vector>

/// A vertex declaration of the null device: keeps its elements.
class NullDeviceVertexDeclaration final : public DeviceVertexDeclaration, public NullGraphicsObject
{
public:
    // Takes the elements by value and moves them in, so the caller's array need not outlive the
    // call.
    NullDeviceVertexDeclaration(std::shared_ptr<NullGraphicsShared> shared, std::vector<VertexElement> elements)
        : NullGraphicsObject(std::move(shared), true), m_elements(std::move(elements))
    {
    }

    // The view is valid only while the declaration lives.
    std::span<const VertexElement> GetElements() const override { return m_elements; }

    uint32_t GetCallerReferenceCount() const override { return GetReferenceCount() - GetBindingCount(); }
    bool MustBeReleasedBeforeReset() const override { return false; }

private:
    std::vector<VertexElement> m_elements;
};
