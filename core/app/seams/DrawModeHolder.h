#pragma once

#include <cstdint>

/// Something whose draw mode others set for a while (a character's body, a vehicle hidden behind a
/// bonnet camera) and restore afterwards.
class DrawModeHolder
{
public:
    virtual ~DrawModeHolder() = default;
    virtual int32_t GetDrawMode() const = 0;
    virtual void SetDrawMode(int32_t mode) = 0;
};
