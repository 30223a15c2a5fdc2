#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

/// A small object binding an action to an input, living in a block of the SmallBlockAllocator; its
/// deleting destructor returns the block there. Made with MakeBindingObject; deleted with delete.
class InputBindingObject
{
public:
    virtual ~InputBindingObject() = default;

    /// The value of the last update.
    virtual float Value() const = 0;
    /// Reads the input again.
    virtual void Update() = 0;
    /// Whether the binding counts as pressed.
    virtual bool IsActive() const { return Value() > 0.0f; }
    /// Whether the value is analogue (how far a stick is pushed), not a key's on or off.
    virtual bool IsAnalogue() const { return false; }

    static void* operator new(size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* block) noexcept;
    static void operator delete(void* block, const std::nothrow_t&) noexcept { operator delete(block); }
};

/// Makes a binding object in a small block; null when the allocator has no block left.
template <typename Binding, typename... Arguments>
Binding* MakeBindingObject(Arguments&&... arguments)
{
    return new (std::nothrow) Binding(static_cast<Arguments&&>(arguments)...);
}

/// A button of the input service: value = GetValue (player, code); active while above 0.
class InputButtonBinding final : public InputBindingObject
{
public:
    InputButtonBinding(uint32_t code, int player) : m_code(code), m_player(player) {}
    float Value() const override { return m_value; }
    void Update() override;

private:
    uint32_t m_code;
    int m_player;
    float m_value = 0.0f;
};

/// An axis of the input service: value = GetAxis (player, axis).
class InputAxisBinding final : public InputBindingObject
{
public:
    InputAxisBinding(uint32_t axis, int player) : m_axis(axis), m_player(player) {}
    float Value() const override { return m_value; }
    void Update() override;

private:
    uint32_t m_axis;
    int m_player;
    float m_value = 0.0f;
};

struct InputActionState;

/// An action state another service keeps up to date: its value and its activity as they stand.
class InputSourceBinding final : public InputBindingObject
{
public:
    explicit InputSourceBinding(const InputActionState* state) : m_state(state) {}
    float Value() const override;
    void Update() override {}
    bool IsActive() const override;
    bool IsAnalogue() const override;

private:
    const InputActionState* m_state;
};
