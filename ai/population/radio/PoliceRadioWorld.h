#pragma once

#include <cstdint>

class CharacterInterface;

/// What the police radio reads of the game while it composes a message: the player's present
/// character, what it rides, and whether the police track it. The base reads the running world and
/// tracks nobody; the police service gives its own offender test.
class PoliceRadioWorld
{
public:
    /// What the player's present character rides.
    enum ERide : int32_t
    {
        ERide_NoPlayer = 0,
        ERide_OnFoot = 1,
        ERide_Motorbike = 2,
        ERide_Vehicle = 3,
    };
    struct Ride
    {
        ERide m_kind = ERide_NoPlayer;
        /// The model id of the vehicle (ERide_Vehicle only).
        uint32_t m_modelId = 0;
    };

    virtual ~PoliceRadioWorld() = default;
    /// The player's present character, or null.
    virtual CharacterInterface* GetPlayerEntity() const;
    virtual Ride DescribePlayerRide() const;
    virtual bool IsOffender(const CharacterInterface* /*character*/) const { return false; }
    /// The radio flag of the model's vehicle sound parameters (service 106; 0 without them).
    virtual uint32_t GetRadioFlag(uint32_t modelId) const;
};
