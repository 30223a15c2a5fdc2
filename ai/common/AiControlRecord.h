#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

class CharacterInterface;
class PositionedObject;
class VehicleBody;
class TrafficRouteFollower;

/// What a control record describes.
enum EAiControlKind : int32_t
{
    EAiControlKind_Character = 0,
    EAiControlKind_Proxy = 1,
    EAiControlKind_Object = 2,
    EAiControlKind_Unbound = 4,
};

/// One AI-controlled entity and the driving settings missions and the police write into it; the
/// vehicle AI manager keys its vehicles by the record's address.
class AiControlRecord
{
public:
    static constexpr uint8_t kBindCountdown = 120;
    /// Road classes the AI keeps off (bits of roadClassMask).
    static constexpr uint8_t kAvoidWide = 1u << 0;
    static constexpr uint8_t kAvoidNarrow = 1u << 1;
    static constexpr uint8_t kAvoidAgainstTraffic = 1u << 2;
    static constexpr uint8_t kAvoidFlaggedLaneless = 1u << 3;
    static constexpr uint8_t kAvoidLaneless = 1u << 4;

    CharacterInterface* m_character = nullptr;
    PositionedObject* m_proxy = nullptr;
    PositionedObject* m_object = nullptr;
    int32_t m_kind = EAiControlKind_Unbound;
    int32_t m_channel = 2;
    int32_t m_setting5 = 5;
    uint8_t m_setting1 = 1;
    uint8_t m_arrived = 0;
    uint8_t m_trafficFollow = 0;
    TrafficRouteFollower* m_trafficAgent = nullptr;
    uint8_t m_countdown = kBindCountdown;
    float m_speed = 60.0f;
    float m_reserved = 0.0f;
    uint8_t m_roadClassMask = 0;
    float m_accelerationFactor = 1.0f;
    float m_tractionFactor = 1.0f;
    float m_thirdFactor = 1.0f;
    int32_t m_handlingMode = 0;

    /// The character takes the wheel; a record leaving its proxy tells the manager.
    void BindCharacter(CharacterInterface* character);
    /// The proxy stands in; a record leaving its character tells the manager.
    void BindProxy(PositionedObject* proxy);
    /// Kind 2: a placed object under AI control.
    void BindObject(PositionedObject* object);
    Vector4 GetPosition() const;
    /// The heading of what the record describes (the vehicle of a character in one); 0 without.
    float GetHeading() const;
    /// The vehicle of a record describing a character in one, else null.
    VehicleBody* GetCharacterVehicle() const;

private:
    /// What the record's position and heading are read from: the vehicle of a character in one,
    /// the character, the proxy or the object by kind; null without.
    const PositionedObject* Named() const;
};
