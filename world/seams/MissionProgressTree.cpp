/*
 * Owns the single mission progress tree through a unique pointer, and hands out the profile
 * access, which is held by plain pointer and stays its installer's to delete.
 */
#include "world/seams/MissionProgressTree.h"

#include "core/app/flow/RespawnPoint.h"

#include <memory>
#include <utility>

namespace
{
// A function-local static is constructed on first use, so the holder is ready even for calls made
// during static initialisation.
std::unique_ptr<MissionProgressTree>& TreeHolder()
{
    static std::unique_ptr<MissionProgressTree> s_tree;
    return s_tree;
}
} // namespace

void MissionProgressTree::ClearCheckpoint()
{
    RespawnPoint::Get().m_available = false;
}

MissionProgressTree* MissionProgressTree::Get()
{
    return TreeHolder().get();
}

void CreateMissionProgressTree()
{
    if (TreeHolder() == nullptr)
        TreeHolder() = std::make_unique<MissionProgressTree>();
}

void DestroyMissionProgressTree()
{
    TreeHolder().reset();
}

void InstallMissionProgressTree(std::unique_ptr<MissionProgressTree> tree)
{
    // Pointers obtained from Get before this call dangle afterwards if a tree was held.
    TreeHolder() = std::move(tree);
}

namespace
{
MissionProfileAccess*& InstalledProfileAccess()
{
    static MissionProfileAccess* s_access = nullptr;
    return s_access;
}
} // namespace

MissionProfileAccess& MissionProfileAccess::Get()
{
    static MissionProfileAccess s_least;
    MissionProfileAccess* const installed = InstalledProfileAccess();
    return installed != nullptr ? *installed : s_least;
}

void MissionProfileAccess::Install(MissionProfileAccess* access)
{
    InstalledProfileAccess() = access;
}
