#pragma once

// MNTYPE_COUNTDOWN_INTRO: counts three, two, one and go on the HUD's panel strip, one step a second,
// holding the player's controls until "go".
#include "core/registry/ObjectPoolIds.h"
#include "missions/graph/MissionNode.h"
#include "sound/SoundHandle.h"

#include <cstdint>

class CountdownIntroNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 224;
    static constexpr int kPool = EObjectPool_MissionNodesB;
    /// World steps between the steps of the count.
    static constexpr int32_t kStepTicks = 120;
    /// The layout of the panel strip at the start and after each step; kNoLayout after the last.
    static constexpr int32_t kStartLayout = 4;
    static constexpr int32_t kStepLayouts[] = {3, 2, 1, 0, -1};
    static constexpr int32_t kGoStep = 3;
    static constexpr int32_t kLastStep = 4;
    /// The fade from black when the count starts a world that fast-forwarded after a load.
    static constexpr float kFadeSeconds = 0.7f;

    /// Does what a stop does while the node is registered.
    ~CountdownIntroNode() override;
    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    int32_t OnUpdate(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override;

    /// The next step to take.
    int32_t GetStep() const { return m_step; }
    bool IsHoldingControl() const { return m_holdingControl; }

private:
    void HoldControl();
    void ReleaseControl();
    void Beep(int sound);

    SoundHandle m_sound;
    int32_t m_step = 0;
    bool m_holdingControl = false;
};
