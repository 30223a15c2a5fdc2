/*
 * Starts the base effect's passes, then makes UberExecutor forget its bound effect.
 */
#include "render/UberEffectInstance.h"

#include "render/UberExecutor.h"

uint32_t UberEffectInstance::Begin()
{
    const uint32_t passes = EffectInstance::Begin();
    UberExecutor::ForgetBoundEffect();
    return passes;
}
