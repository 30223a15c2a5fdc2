#pragma once

#include "render/effects/EffectInstance.h"

/// Drives one uber or shadow effect variant on the per-entry path. Its parameters are bound by
/// name from the material and the packet's parameter sets (UberExecutor), not by binders.
class UberEffectInstance final : public EffectInstance
{
public:
    /// Begins, and forgets the effect the per-entry binding last bound.
    uint32_t Begin() override;
};
