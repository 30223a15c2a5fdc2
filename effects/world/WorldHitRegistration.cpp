#include "effects/world/WorldHitRegistration.h"

#include "core/registry/ServiceTable.h"
#include "world/static/WorldProps.h"

WorldHitRegistration::WorldHitRegistration(WorldHitListener& listener) : m_listener(listener)
{
    if (auto* const props = GetService<WorldProps>(EWorldService_WorldProps))
        if (props->SetHitListener(&m_listener, 0))
            m_props = props;
}

WorldHitRegistration::~WorldHitRegistration()
{
    // The props may have gone first: only the ones still in their slot are told.
    if (m_props != nullptr && GetService<WorldProps>(EWorldService_WorldProps) == m_props)
        m_props->RemoveHitListener(&m_listener);
}
