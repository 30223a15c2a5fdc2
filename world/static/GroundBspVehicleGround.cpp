/*
 * Passes a height query on to the GroundBsp service and returns its ground height and type-17
 * height as the pair; with no service made, the default Heights go back unchanged.
 */
#include "world/static/GroundBspVehicleGround.h"

#include "world/static/GroundBsp.h"

HeightGuard::Heights GroundBspVehicleGround::QueryHeights(const Vector4& position)
{
    HeightGuard::Heights heights;
    if (GroundBsp* ground = GroundBsp::GetMade())
    {
        const GroundQueryResult& result = ground->QueryGround(position);
        heights.m_ground = result.m_groundHeight;
        heights.m_second = result.m_type17Height;
    }
    return heights;
}

GroundBspVehicleGround& GroundBspVehicleGround::Shared()
{
    static GroundBspVehicleGround s_ground;
    return s_ground;
}
