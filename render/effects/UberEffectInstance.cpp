/*
 * Begins an effect and makes the executor bind its values afresh.
 */
#include "render/effects/UberEffectInstance.h"

#include "render/effects/UberExecutor.h"

uint32_t UberEffectInstance::Begin()
{
    const uint32_t passes = EffectInstance::Begin();
    UberExecutor::ForgetBoundEffect();
    return passes;
}
