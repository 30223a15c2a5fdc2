/*
 * Holds a pause factor and a time scale and pushes the resulting rate to the attached world step
 * entry whenever either changes. Attaching also installs this object as the time scale source, and
 * detaching puts the former source back. Factors set while nothing is attached take effect at the
 * next attach.
 */
#include "core/app/GameSpeed.h"

#include "core/time/TickEntry.h"
#include "core/time/Ticker.h"

#include <cmath>

GameSpeed& GameSpeed::Get()
{
    static GameSpeed speed;
    return speed;
}

bool GameSpeed::IsUsableFactor(float factor)
{
    // Zero passes because it means a standstill; negative values, NaN and infinities are refused,
    // leaving the setter's old factor in place.
    return std::isfinite(factor) && factor >= 0.0f;
}

bool GameSpeed::SetPauseFactor(float factor)
{
    if (!IsUsableFactor(factor))
        return false;
    m_pauseFactor = factor;
    ApplyRate();
    return true;
}

bool GameSpeed::SetTimeScale(float scale)
{
    if (!IsUsableFactor(scale))
        return false;
    m_timeScale = scale;
    ApplyRate();
    return true;
}

void GameSpeed::Reset()
{
    m_pauseFactor = kNormal;
    m_timeScale = kNormal;
    ApplyRate();
}

void GameSpeed::ApplyRate()
{
    // A rate of 0 pauses the entry and keeps its countdown, so the phase survives until it runs again.
    if (m_worldStep != nullptr)
        m_worldStep->SetRate(GetWorldStepRate());
}

void GameSpeed::AttachWorldStep(Ticker& ticker, TickEntry& entry)
{
    ticker.AddEntry(entry, GetWorldStepRate());
    // Only the first attach saves the former source; a second would save this object as its own
    // predecessor.
    if (m_worldStep == nullptr)
        m_previousSource = InstallTimeScaleSource(this);
    m_worldStep = &entry;
}

void GameSpeed::DetachWorldStep(Ticker& ticker, TickEntry& entry)
{
    ticker.RemoveEntry(entry);
    // An entry already replaced by a later attach only leaves the ticker, and the source stays
    // installed.
    if (m_worldStep != &entry)
        return;
    m_worldStep = nullptr;
    InstallTimeScaleSource(m_previousSource);
    m_previousSource = nullptr;
}
