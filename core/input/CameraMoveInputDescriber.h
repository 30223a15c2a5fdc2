#pragma once

#include "core/maths/FixedVector.h"
#include "core/input/InputBindingObject.h"
#include "core/input/InputDescriber.h"

#include <cstdint>

class InputContext;

/// One key read from the input service: its code, the player, and the value last read.
struct KeyInput
{
    uint32_t m_code = 0;
    int m_player = 0;
    float m_value = 0.0f;

    /// Makes the key and reads it at once.
    KeyInput(uint32_t code, int player);
    void Read();
};

/// Two keys as one axis: second minus first, 0 until the first update.
struct KeyPairAxis
{
    KeyInput m_first;
    KeyInput m_second;
    float m_difference = 0.0f;

    KeyPairAxis(const KeyInput& first, const KeyInput& second) : m_first(first), m_second(second) {}
    void Update();
};

/// A key pair smoothed: the value grows towards the pair's difference at the rise rate and shrinks
/// or reverses at the fall rate, and snaps onto it once within 0.01.
class SmoothedKeyAxis final : public InputBindingObject
{
public:
    SmoothedKeyAxis(const KeyPairAxis& pair, float riseRate, float fallRate);

    float Value() const override { return m_current; }
    void Update() override;

private:
    KeyPairAxis m_pair;
    float m_riseRate;
    float m_fallRate;
    float m_current;
};

/// A button that is never pressed.
class UnpressedButton final : public InputBindingObject
{
public:
    float Value() const override { return 0.0f; }
    void Update() override {}
    bool IsActive() const override { return false; }
};

/// Binds the seven camera-movement actions to fixed keys of the numeric keypad and the brackets,
/// each pair of keys one smoothed axis. Object type 88, pooled; owns the bindings it made.
class CameraMoveInputDescriber final : public InputDescriber
{
public:
    CameraMoveInputDescriber() = default;
    ~CameraMoveInputDescriber() override;
    CameraMoveInputDescriber(const CameraMoveInputDescriber&) = delete;
    CameraMoveInputDescriber& operator=(const CameraMoveInputDescriber&) = delete;

    void Describe(InputContext* context, int player) override;

    uint32_t ButtonCount() const { return m_buttons.Count(); }
    uint32_t AxisCount() const { return m_axes.Count(); }

private:
    FixedVector<InputBindingObject*, 16> m_buttons;
    FixedVector<InputBindingObject*, 16> m_axes;
};

/// Makes an input context whose actions are the camera-movement keys of the player; the caller
/// deletes it with DeleteObject. Null when no context can be made.
InputContext* CreateCameraInputContext(int player);
