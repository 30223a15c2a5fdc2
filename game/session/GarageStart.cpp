/*
 * The garage index plays no part; the answer is false when the level list is missing or gives no
 * start.
 */
#include "game/session/GarageStart.h"

#include "core/registry/ServiceTable.h"
#include "world/levels/LevelList.h"

bool GarageStart::GetStartPosition(int32_t garage, Vector4& out)
{
    (void)garage;
    const LevelList* const levels = GetService<LevelList>(EService_LevelList);
    return levels != nullptr && levels->TryGetStartPosition(out);
}
