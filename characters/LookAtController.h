#pragma once

#include "core/maths/Vector4.h"

/// Turns a character's head towards what it looks at. Until looking lands it never looks.
class LookAtController
{
public:
    void Enable() { m_enabled = true; }
    void Reset() { m_enabled = false; }
    void Update(const Vector4& /*forward*/, const Vector4& /*up*/, float /*step*/) {}
    bool IsLooking() const { return false; }
    bool IsEnabled() const { return m_enabled; }

private:
    bool m_enabled = false;
};
