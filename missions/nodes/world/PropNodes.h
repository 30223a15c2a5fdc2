#pragma once

// The nodes that change mission props and trains: hiding a prop, moving it along a path, playing
// its animation, and driving a train to a position on its track.
#include "core/maths/Vector4.h"
#include "missions/graph/MissionNode.h"

#include <cstdint>

class AnimatedPropInstance;
class EntityInstance;
class PathInstance;
class TrackInstance;

/// MNTYPE_PROP_CONTROL: pushes the prop with "Impact Direction Vector" scaled by "Impact Force".
class PropControlNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 256;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override {}

    /// The impulse the node applies.
    const Vector4& GetImpulse() const { return m_impulse; }

private:
    AnimatedPropInstance* m_prop = nullptr;
    Vector4 m_impulse{0.0f, 0.0f, 0.0f, 0.0f};
};

/// MNTYPE_PROP_HIDE: "Activity" 1 hides the prop, others show it; deleting the node shows it again.
class PropHideNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 257;

    ~PropHideNode() override;
    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override {}

private:
    AnimatedPropInstance* m_prop = nullptr;
    int32_t m_activity = 0;
};

/// MNTYPE_PROP_MOVE: moves the prop at "Speed" metres a second from the path point nearest to it
/// to the path's end. Without a speed above 0 or a path of any length it succeeds at once.
class PropMoveNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 258;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    int32_t OnUpdate(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override {}

    /// The path parameter reached.
    double GetParameter() const { return m_start + double(m_steps) * m_step; }

private:
    AnimatedPropInstance* m_prop = nullptr;
    PathInstance* m_path = nullptr;
    float m_speed = 0.0f;
    double m_start = 0.0;
    double m_step = 0.0;
    int64_t m_steps = 0;
};

/// MNTYPE_ANIMATION_CONTROL: "Activity" 1 plays an animated prop's or gadget's animation at
/// "Speed" ("Direction" 1 backwards) and succeeds once it has ended; others stop it.
class AnimationControlNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 259;
    static constexpr int32_t kCheckInterval = 120;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    int32_t OnUpdate(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override {}

private:
    bool IsAnimating() const;

    EntityInstance* m_actor = nullptr;
    int32_t m_activity = 0;
    int32_t m_direction = 0;
    float m_speed = 0.0f;
};

/// MNTYPE_TRAIN_MOVE: drives the train at "Top Speed" to "Target Position" and succeeds on arrival;
/// stopped before it, the train's target is cleared.
class TrainMoveNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 261;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    int32_t OnUpdate(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override;

private:
    TrackInstance* m_train = nullptr;
    float m_topSpeed = 0.0f;
    float m_target = 0.0f;
    bool m_arrived = false;
};
