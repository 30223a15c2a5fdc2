/*
 * Multiplies two factors into the rate of the world-step entry and serves one of them to the
 * countdown timer as its time scale. SetFactor and Reset both finish in ApplyRate, so an attached
 * entry follows each change. AttachWorldStep and DetachWorldStep also install and restore the
 * countdown's source.
 */
#include "core/app/timing/GameSpeed.h"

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
    return std::isfinite(factor) && factor >= 0.0f;
}

bool GameSpeed::SetFactor(float& factor, float value)
{
    if (!IsUsableFactor(value))
        return false;
    factor = value;
    ApplyRate();
    return true;
}

bool GameSpeed::SetPauseFactor(float factor)
{
    return SetFactor(m_pauseFactor, factor);
}

bool GameSpeed::SetTimeScale(float scale)
{
    return SetFactor(m_timeScale, scale);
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
    // Saved on the first attachment only: a second one would record this object as its own
    // predecessor, and detaching would leave it installed.
    if (m_worldStep == nullptr)
        m_previousSource = InstallTimeScaleSource(this);
    m_worldStep = &entry;
}

void GameSpeed::DetachWorldStep(Ticker& ticker, TickEntry& entry)
{
    ticker.RemoveEntry(entry);
    if (m_worldStep != &entry)
        return;
    m_worldStep = nullptr;
    InstallTimeScaleSource(m_previousSource);
    m_previousSource = nullptr;
}
