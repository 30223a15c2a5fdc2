/*
 * Turns the asset currently held by the asset-kind service into a readable text stream, resolving
 * its game path to a host path first.
 */
#include "core/files/AssetTextStream.h"

#include "core/files/AssetTextStreamKindQuery.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "platform/PlatformBackends.h"
#include "platform/files/HostFileSystem.h"

#include <string>

bool AssetTextStream::Open()
{
    const AssetKindQuery* kinds = GetService<AssetKindQuery>(EService_AssetKindService);
    PlatformBackends* platform = GetPlatform();
    if (kinds == nullptr || platform == nullptr || kinds->GetKind() != kTextAssetKind)
        return false;
    // Asset paths are written as the game writes them: the host's files resolve them.
    std::string hostPath;
    // Resolved before the old stream is touched, so a refusal up to here leaves an earlier asset
    // open and readable.
    if (!platform->GetFileSystem().ToHostPath(kinds->GetPath(), hostPath))
        return false;
    // Opening a file stream that is already open fails, so reuse needs the close.
    if (m_stream.is_open())
        m_stream.close();
    // Drops flags left by earlier use, such as end of file.
    m_stream.clear();
    m_stream.open(hostPath, std::ios::in);
    return !m_stream.fail() && !m_stream.bad();
}

static const StaticRegistration s_registration{[] {
    RegisterObjectType(&CreateOnHeap<AssetTextStream>, EObjectType_AssetTextStream);
}};
