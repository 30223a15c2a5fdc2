#pragma once

#include "core/maths/Vector4.h"
#include "core/maths/VehicleClassFunctions.h"
#include "vehicles/VehicleModelTable.h"

#include <cstddef>
#include <cstdint>

class VehicleDefinition;
struct PhysicsBody;

/// What the model queries ask of the vehicle system: whether a model is kept back from
/// replacement, the system's random values, and the pad's rumble, the weapon fire's shell and the
/// positional sounds they start. Installed by the vehicle system; without one no model is
/// reserved, the random value is 1 (nothing rumbles) and the effects do nothing.
class VehicleQueryHost
{
public:
    virtual ~VehicleQueryHost() = default;
    virtual bool IsModelReserved(uint32_t modelId) const = 0;
    /// The next value in [0, 1) of the vehicle system's generator.
    virtual float NextRandom() = 0;
    /// The pad plays an impulse of the strength on the channel.
    virtual void PlayRumbleImpulse(int32_t channel, float strength) = 0;
    virtual void FireShell(const Vector4& position, const Vector4& velocity) = 0;
    virtual void PlaySoundAt(const Vector4& position, int32_t soundId) = 0;
};

/// Installs the host (null: none); answers the previous one.
VehicleQueryHost* SetVehicleQueryHost(VehicleQueryHost* host);
/// The next value in [0, 1) of the vehicle system's generator; 1 without a host.
float NextVehicleRandom();

/// The class byte of the model's record, 1 when the model has none.
VehicleClass GetModelClass(const VehicleDefinition& definition);
/// Copies the model's name ("unknown" without a record) into the buffer, at most length - 1
/// characters and a terminator; nothing for length 0. Answers the characters copied.
int32_t GetVehicleModelName(uint32_t modelId, char* buffer, size_t length);
/// A held model that can stand in for the model (nearest in size within its group), or 201.
uint32_t FindClosestLoadedVehicleModel(uint32_t modelId);
/// The index 0-6 of model b's paint colour nearest to colour (index & 7) of model a; 0 when either
/// model is not held.
int32_t FindClosestPaintColour(uint32_t modelA, int32_t colourIndex, uint32_t modelB);
/// The driving rumble: above 0.01 the pad rumbles as often as the strength says.
void PlayDrivingRumble(float strength);
/// Fires the tank's shell from the muzzle along the direction, with the gun body's velocity.
void FireTankShell(const Vector4& muzzle, const Vector4& direction, const PhysicsBody* gunBody);

/// A colour table followed by one flag byte per colour slot; bit 7 marks a custom colour.
struct VehicleColourSet
{
    static constexpr int32_t kSlots = 8;
    static constexpr uint8_t kCustomFlag = 0x80;

    uint32_t m_colours[kSlots];
    uint8_t m_flags[kSlots];

    /// Whether the slot holds a custom colour; false for -1 and slots outside the table.
    bool HasCustomColour(int32_t slot) const;
};

/// A command record for a vehicle; this kind (6) moves one of its parts.
struct VehiclePartCommand
{
    static constexpr int32_t kMovePart = 6;

    int32_t m_kind = 0;
    int32_t m_partIndex = 0;
    float m_startValue = 0.0f;
    int32_t m_target = 0;
    float m_firstRate = 0.0f;
    float m_secondRate = 0.0f;
    uint32_t m_flags = 0;

    /// Fills the record: bits 0-3 from the four switches, bit 4 cleared, higher bits kept.
    void SetPartMotion(int32_t partIndex, float startValue, int32_t target, float firstRate, float secondRate,
                       bool switch0, bool switch1, bool switch2, bool switch3);
};
