/*
 * Keeps at most one pinned spooler request per object, guarded by the held flag, and looks the
 * spooler up afresh for each call. A held request changes by Release and then Request.
 */
#include "missions/actors/ActorModelRequest.h"

#include "core/registry/ServiceTable.h"
#include "world/Spooling/SpoolableResourceManager.h"

namespace
{
SpoolableResourceManager* Spooler()
{
    return GetService<SpoolableResourceManager>(EService_SpoolableResourceManager);
}
} // namespace

void ActorModelRequest::Request(uint16_t model)
{
    if (m_held)
        return;
    m_model = model;
    m_held = true;
    if (SpoolableResourceManager* const spooler = Spooler())
    {
        const SpoolPosition place{m_x, m_z};
        spooler->RequestEntity(m_kind, model, &place, ERequestMode_Pinned);
    }
}

void ActorModelRequest::Release()
{
    if (!m_held)
        return;
    m_held = false;
    if (SpoolableResourceManager* const spooler = Spooler())
    {
        const SpoolPosition place{m_x, m_z};
        spooler->ReleaseEntity(m_kind, m_model, &place, ERequestMode_Pinned);
    }
}

void ActorModelRequest::MoveTo(float x, float z)
{
    const bool held = m_held;
    // Release must come before SetPlace, because it passes the stored place to the spooler and has
    // to name the one requested.
    Release();
    SetPlace(x, z);
    if (held)
        Request(m_model);
}

void ActorModelRequest::ChangeModel(uint16_t model)
{
    if (!m_held)
    {
        // With nothing held, the model is only remembered and the spooler is not asked.
        m_model = model;
        return;
    }
    Release();
    Request(model);
}

bool ActorModelRequest::MissionRequestPlace(int32_t missionId, float& x, float& z)
{
    SpoolableResourceManager* const spooler = Spooler();
    // Negative ids are refused before the cast, which would turn -1 into 65535.
    return spooler != nullptr && missionId >= 0 &&
           spooler->GetRequestPosition(EResourceKind_Mission, uint16_t(missionId), x, z);
}

bool ActorModelRequest::IsLoaded() const
{
    SpoolableResourceManager* const spooler = Spooler();
    return spooler != nullptr && spooler->IsLoaded(m_kind, m_model);
}
