#include "world/seams/WeaponFireStandIn.h"

void StandInWeaponFire::FireShell(const Vector4& position, const Vector4& velocity, int32_t /*a*/, int32_t /*b*/)
{
    ++m_shellCount;
    m_lastPosition = position;
    m_lastVelocity = velocity;
}
