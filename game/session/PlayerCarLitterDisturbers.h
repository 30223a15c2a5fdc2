#pragma once

#include "world/static/Litter.h"

/// The vehicles that blow litter about: the player's car while it is out. The AI's vehicles join
/// them once the traffic drives any.
class PlayerCarLitterDisturbers final : public LitterDisturberSource
{
public:
    uint32_t Gather(LitterDisturber* out, uint32_t capacity) override;

    /// Makes this the litter's source of disturbers (when the litter is made).
    void Connect();
    /// The litter stops asking this source.
    void Disconnect();

private:
    bool m_connected = false;
};
