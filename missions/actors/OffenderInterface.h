#pragma once

#include <cstdint>

/// Interface kind 2 of mission actors: the police's view of an offender's felony.
class OffenderInterface
{
public:
    virtual ~OffenderInterface() = default;
    virtual float GetFelony(int32_t channel) const = 0;
    virtual void SetFelony(float value, int32_t channel) = 0;
    virtual bool IsRegisteredOffender() const = 0;
    /// Adds to the kept felony of the channel, kept within [0, 1].
    virtual void AddFelony(float delta, int32_t channel) = 0;
    /// Puts the offender on the police's list of offenders (on) or takes it off; an offender that
    /// keeps no registration of its own (a vehicle) ignores it.
    virtual void SetOffenderFlag(bool /*on*/) {}
};
