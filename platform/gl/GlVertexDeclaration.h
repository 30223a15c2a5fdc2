#pragma once

#include "platform/gl/GlAttributeLocations.h"
#include "platform/gl/GlStateTables.h"
#include "platform/graphics/DeviceVertexDeclaration.h"

#include <vector>

/// A vertex declaration: its elements, each with the fixed attribute location and OpenGL format
/// it is drawn with.
class GlVertexDeclaration final : public DeviceVertexDeclaration
{
public:
    /// One element as the draw context specifies it.
    struct Attribute
    {
        EGlAttributeLocation m_location = EGlAttributeLocation_None;
        uint32_t m_stream = 0;
        uint32_t m_offset = 0;
        GlVertexFormat m_format;
    };

    /// Elements up to an end marker. Elements no shader reads are kept but not drawn.
    explicit GlVertexDeclaration(std::span<const VertexElement> elements);

    std::span<const VertexElement> GetElements() const override { return m_elements; }
    const std::vector<Attribute>& GetAttributes() const { return m_attributes; }
    /// False when an element has a type that cannot be drawn or two elements share a location.
    bool IsValid() const { return m_valid; }

private:
    ~GlVertexDeclaration() override = default;

    std::vector<VertexElement> m_elements;
    std::vector<Attribute> m_attributes;
    bool m_valid = true;
};
