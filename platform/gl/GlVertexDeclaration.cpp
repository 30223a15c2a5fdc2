/*
 * Turns a list of vertex elements into the attributes to draw with, keeping the elements
 * themselves for GetElements.
 */
#include "platform/gl/GlVertexDeclaration.h"

GlVertexDeclaration::GlVertexDeclaration(std::span<const VertexElement> elements)
{
    uint32_t usedLocations = 0;
    for (const VertexElement& element : elements)
    {
        if (element.IsEnd())
        {
            break;
        }
        m_elements.push_back(element);
        const EGlAttributeLocation location = GlAttributeLocationOf(element.m_usage, element.m_usageIndex);
        // Skipped before the type is looked at, so an element without a location cannot make the
        // declaration invalid.
        if (location == EGlAttributeLocation_None)
        {
            continue;
        }
        Attribute attribute;
        attribute.m_location = location;
        attribute.m_stream = element.m_stream;
        attribute.m_offset = element.m_offset;
        attribute.m_format = GlVertexFormatOf(element.m_type);
        // Each location owns one bit, so location 3 sets 8. When two elements claim it, the first
        // stays.
        const uint32_t bit = 1u << uint32_t(location);
        if (attribute.m_format.m_size == 0 || (usedLocations & bit) != 0)
        {
            m_valid = false;
            continue;
        }
        usedLocations |= bit;
        m_attributes.push_back(attribute);
    }
}
