#pragma once

/// What a forwarding slot hands its argument to.
class ForwardingTarget
{
public:
    virtual ~ForwardingTarget() = default;

    virtual void OnForward(int argument) = 0;
};

/// Passes a value on to one target that may be set later, so that the sender need not know
/// whether anyone listens. Service 20.
class ForwardingSlot
{
public:
    ForwardingSlot() = default;
    virtual ~ForwardingSlot() = default;
    ForwardingSlot(const ForwardingSlot&) = delete;
    ForwardingSlot& operator=(const ForwardingSlot&) = delete;

    /// Forgets the target.
    virtual void Init();
    /// The target, or null for none.
    virtual void SetTarget(ForwardingTarget* target);
    /// Hands the argument to the target when one is set; nothing otherwise.
    virtual void Forward(int argument);

    ForwardingTarget* GetTarget() const { return m_target; }

private:
    ForwardingTarget* m_target = nullptr;
};
