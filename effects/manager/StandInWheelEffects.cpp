/*
 * Passes each tick, draw and clear on to the four pools of wheel effects, which look after the
 * effects they have lent.
 */
#include "effects/manager/StandInWheelEffects.h"

void StandInWheelEffectPools::Tick()
{
    m_dust.Tick();
    m_spray.Tick();
    m_exhausts.Tick();
    m_smoke.Tick();
}

void StandInWheelEffectPools::Draw(RenderView& view, float fraction)
{
    m_dust.Draw(view, fraction);
    m_spray.Draw(view, fraction);
    m_exhausts.Draw(view, fraction);
    m_smoke.Draw(view, fraction);
}

void StandInWheelEffectPools::Clear()
{
    m_smoke.Clear();
    m_dust.Clear();
    m_spray.Clear();
    m_exhausts.Clear();
}
