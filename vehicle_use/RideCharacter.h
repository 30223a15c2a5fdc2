#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cstdint>

class VehicleBody;

/// What the ride controllers ask of the character that owns them beyond its public interface: the
/// occupant link, the on-foot controller taking over, and the clip and standing queries.
class RideCharacter
{
public:
    virtual ~RideCharacter() = default;
    /// Links the character to the vehicle as the occupant of the seat on its way in or out.
    virtual bool LinkToVehicle(VehicleBody* vehicle, int32_t seat) = 0;
    /// Drops the occupant link (and its listener when asked).
    virtual void UnlinkFromVehicle(bool unregister) = 0;
    /// The on-foot controller plays the way out of the seat.
    virtual void HandOverToFoot() = 0;
    /// The on-foot controller puts the character on foot at once, at the pose (null: where it is).
    virtual void PlaceOnFootAt(const Matrix44* pose) = 0;
    /// The root displacement of the character's clip for the seat type.
    virtual Vector4 GetSeatClipDisplacement(int32_t animation, int32_t seatType) const = 0;
    /// The look-at lets go of what it looks at.
    virtual void LetGoOfLookAt() = 0;
    /// Whether the occupant map holds a character for the vehicle's seat type.
    virtual bool IsSeatRegistered(VehicleBody* vehicle, int32_t seatType) const = 0;
    /// Whether another living character on foot stands at the point.
    virtual bool IsSomeoneStandingAt(const Vector4& point) const = 0;
    /// Whether a scripted clip request waits to be played.
    virtual bool IsScriptedClipWaiting() const = 0;
    /// Runs the character's scripted clips one step; true while one plays.
    virtual bool RunScriptedClips() = 0;
    /// The next draw of the characters' shared random sequence, in [0, 1).
    virtual float DrawRandomUnit() = 0;
    /// The model state starts again from the animation player's pose.
    virtual void ReinitialiseModelState() = 0;
};

/// The way out a ride controller planned, read by the on-foot controller: the vehicle's up axis,
/// forward axis and position when the exit began (zero when the path is kept in the vehicle's own
/// frame), a spare slot, the pose up, two facings, the stand point and the vehicle's attitude class
/// (-1 without a vehicle).
struct ExitPathSlots
{
    Vector4 m_vehicleUp{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_vehicleForward{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_vehiclePosition{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_spare{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_poseUp{0.0f, 1.0f, 0.0f, 0.0f};
    Vector4 m_facing[2] = {};
    Vector4 m_standPoint{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_attitude = -1;
};
