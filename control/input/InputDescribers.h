#pragma once

#include "core/input/InputBindingObject.h"
#include "core/input/InputDescriber.h"
#include "core/maths/FixedVector.h"

#include <cstdint>

struct InputActionState;

/// A derived analogue input: the value of one action state minus that of another, re-read on each
/// update. Lives in a block of the small-block allocator.
class ActionDifferenceInput final : public InputBindingObject
{
public:
    ActionDifferenceInput(const InputActionState* minuend, const InputActionState* subtrahend)
        : m_minuend(minuend), m_subtrahend(subtrahend)
    {
    }

    float Value() const override { return m_result; }
    void Update() override;
    /// Active while the difference is not 0, either way.
    bool IsActive() const override { return m_result != 0.0f; }

private:
    const InputActionState* m_minuend;
    const InputActionState* m_subtrahend;
    float m_result = 0.0f;
};

/// Binds the on-foot actions the character and its weapon read (walking, turning, looking,
/// shooting, targets, weapon changes, getting in and out, restarting) to the in-game domain's
/// states (service 117). Object type 64, pooled.
class WeaponInputDescriberA final : public InputDescriber
{
public:
    void Describe(InputContext* context, int player) override;
};

/// Binds the actions of shooting from a vehicle and aiming (aim up and down, getting in, shooting,
/// lock-on, reload and weapon changes) to the in-game domain's states (service 117). Object type
/// 65, pooled.
class WeaponInputDescriberB final : public InputDescriber
{
public:
    void Describe(InputContext* context, int player) override;
};

/// Binds the camera's two look axes to differences of the camera domain's states (service 118):
/// Camera_LookLeftRight = LookRight − LookLeft, Camera_LookForwardBack = LookBack − LookForward.
/// Owns the derived inputs it made. Object type 87, pooled.
class CameraLookInputDescriber final : public InputDescriber
{
public:
    static constexpr uint32_t kMaxInputs = 2;

    CameraLookInputDescriber() = default;
    ~CameraLookInputDescriber() override;
    CameraLookInputDescriber(const CameraLookInputDescriber&) = delete;
    CameraLookInputDescriber& operator=(const CameraLookInputDescriber&) = delete;

    void Describe(InputContext* context, int player) override;

    uint32_t InputCount() const { return m_inputs.Count(); }

private:
    FixedVector<InputBindingObject*, kMaxInputs> m_inputs;
};

/// Binds the menus' ten actions (Menu_Up to Menu_ExtraSecond) to the front end's domain states
/// (service 119). Object type 91, pooled.
class MenuInputDescriber final : public InputDescriber
{
public:
    void Describe(InputContext* context, int player) override;
};

/// Binds the pause input: action 0 to the Escape key and action 1 to the input that is never down.
/// Object type 92, pooled.
class PauseInputDescriber final : public InputDescriber
{
public:
    static constexpr int kEscapeAction = 0;
    static constexpr int kSpareAction = 1;

    void Describe(InputContext* context, int player) override;
};
