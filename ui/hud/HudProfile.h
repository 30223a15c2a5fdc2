#pragma once

/// What the HUD keeps in the player's profile: the distance driven, which the odometer shows and
/// adds to. The game installs the profile's view; without one the distance starts at 0 and is kept
/// nowhere.
class HudProfile
{
public:
    virtual ~HudProfile() = default;
    virtual float GetDistanceValue() const = 0;
    virtual void SetDistanceValue(float value) = 0;
    virtual bool IsRewardUnlocked(int reward) const = 0;

    /// The installed view, or null.
    static HudProfile* Get();
    /// Installs the view (null: none).
    static void Install(HudProfile* profile);
};
