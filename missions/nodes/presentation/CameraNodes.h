#pragma once

// The nodes that act on the current camera: motion blur with a field-of-view adjustment, and a
// scripted shake.
#include "missions/graph/MissionNode.h"

#include <cstdint>

class EntityInstance;

/// MNTYPE_MOTION_BLUR: sets the camera's blur and field-of-view adjustment and switches the blur on.
class MotionBlurNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 234;
    /// The blur that stands for one outside [-0.01, 1].
    static constexpr float kDefaultBlur = 0.6f;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override {}

    float GetBlur() const { return m_blur; }
    float GetFieldOfViewAdjustment() const { return m_fieldOfViewAdjustment; }

private:
    float m_blur = kDefaultBlur;
    float m_fieldOfViewAdjustment = 0.0f;
    uint32_t m_watchFlags = 0;
};

/// MNTYPE_SCREEN_SHAKE_EFFECT: a blast shake of "Strength" for "Duration" seconds, from the "Prop"
/// actor's position when there is one (the camera weakens it with the distance), with pad rumble.
class ScreenShakeNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 236;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override {}

private:
    EntityInstance* m_prop = nullptr;
    bool m_hasProp = false;
    float m_strength = 0.0f;
    float m_duration = 0.0f;
};
