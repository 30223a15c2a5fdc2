#include "render/effects/MaterialParameterSet.h"

#include "render/effects/ResourceRegistry.h"

MaterialParameterSet::~MaterialParameterSet()
{
    if (m_registry == nullptr)
        return;
    // Only what the registry still holds as this set's own is taken out: a newer set or
    // reference under the same key stays.
    for (const std::unique_ptr<TextureReference>& reference : m_textureReferences)
        if (m_registry->Find(reference->GetKeyLow(), reference->GetKeyHigh(), EResourceCategory_Any) == reference.get())
            m_registry->Remove(reference->GetKeyLow(), reference->GetKeyHigh());
    if (m_registry->Find(GetKeyLow(), GetKeyHigh(), EResourceCategory_Any) == this)
        m_registry->Remove(GetKeyLow(), GetKeyHigh());
}
