/*
 * Answers streaming requests without reading anything: a request is appended to a list, and an
 * asset counts as loaded while a matching entry is there. The per-kind tables are indexed only
 * after IsKind has passed, so a bad kind is ignored or yields null or an empty name. Shutting down
 * takes BeginShutdown and then one Update.
 */
#include "game/standins/SpoolableResourceManager.h"

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"

#include <algorithm>
#include <cstring>

void SpoolableResourceManager::Update(bool)
{
    if (m_status == ESpoolStatus_ShuttingDown)
        m_status = ESpoolStatus_OKToRelease;
}

void SpoolableResourceManager::RequestEntity(int kind, uint16_t id, int mode)
{
    if (IsKind(kind))
        m_requests.push_back(Request{kind, id, mode});
}

void SpoolableResourceManager::ReleaseEntity(int kind, uint16_t id)
{
    const auto found = std::find_if(m_requests.begin(), m_requests.end(),
                                    [&](const Request& request) { return request.m_kind == kind && request.m_id == id; });
    // Erases only the oldest match, so an asset requested twice needs two releases before IsLoaded
    // turns false. The request mode plays no part in the match.
    if (found != m_requests.end())
        m_requests.erase(found);
}

bool SpoolableResourceManager::IsLoaded(int kind, uint16_t id) const
{
    return std::any_of(m_requests.begin(), m_requests.end(),
                       [&](const Request& request) { return request.m_kind == kind && request.m_id == id; });
}

void SpoolableResourceManager::SetKindOwner(int kind, SpoolKindOwner* owner)
{
    if (IsKind(kind))
        m_owners[kind] = owner;
}

void SpoolableResourceManager::SetPackageFile(int kind, const char* name)
{
    if (!IsKind(kind) || name == nullptr)
        return;
    // A name longer than the field is cut, never written past it.
    std::strncpy(m_packages[kind], name, kMaxPackageName);
    // strncpy writes no terminator when the name has 64 characters or more, so the 65th byte is
    // set here.
    m_packages[kind][kMaxPackageName] = '\0';
}

void SpoolableResourceManager::BeginShutdown()
{
    m_status = ESpoolStatus_ShuttingDown;
}

SpoolKindOwner* SpoolableResourceManager::GetKindOwner(int kind) const
{
    return IsKind(kind) ? m_owners[kind] : nullptr;
}

const char* SpoolableResourceManager::GetPackageFile(int kind) const
{
    return IsKind(kind) ? m_packages[kind] : "";
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<SpoolableResourceManager>, EService_SpoolableResourceManager);
}};
