/*
 * Classifies an asset by its path's extension and keeps the latest path together with its kind.
 * SetPath updates both, so readers going through the query interface find them matching. The
 * service is registered under that interface, which is why Get has to cast back to the concrete
 * class.
 */
#include "core/app/application/AssetKindService.h"

#include "core/registry/ObjectCreators.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "platform/files/HostFileSystem.h"

namespace
{
struct ExtensionKind
{
    std::string_view m_extension;   ///< without the dot
    EAssetKind m_kind;
};
constexpr ExtensionKind kExtensionKinds[] = {
    {"x", EAssetKind_TextModel},   {"qwc", EAssetKind_Qwc},       {"qwm", EAssetKind_Qwm},
    {"mps", EAssetKind_Packed},    {"mpc", EAssetKind_Packed},    {"mxb", EAssetKind_Packed},
};
}  // namespace

int AssetKindOfPath(std::string_view path)
{
    // For "maps/a.MPS" the extension is "MPS", which matches "mps" and gives the packed kind. A
    // dot in a folder name alone, as in "dir.x/file", yields "x/file" and falls through to Other.
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return EAssetKind_Other;
    const std::string_view extension = path.substr(dot + 1);
    for (const ExtensionKind& entry : kExtensionKinds)
    {
        if (EqualsIgnoringCase(extension, entry.m_extension))
            return entry.m_kind;
    }
    return EAssetKind_Other;
}

void AssetKindService::SetPath(std::string_view path)
{
    m_path.assign(path);
    m_kind = AssetKindOfPath(path);
}

AssetKindService* AssetKindService::Get()
{
    // The cast gives null both for an empty slot and for a different implementation, so callers
    // must test the result.
    return dynamic_cast<AssetKindService*>(GetService<AssetKindQuery>(EService_AssetKindService));
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<AssetKindService, AssetKindQuery>, EService_AssetKindService);
}};
