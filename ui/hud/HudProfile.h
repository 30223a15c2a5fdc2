#pragma once

/// What the HUD keeps in the player's profile: the distance driven (metres), which the odometer
/// shows and adds to, and the rewards that change the read-outs. The game installs the profile's
/// view; without one the distance starts at 0 and is kept nowhere.
class HudProfile
{
public:
    virtual ~HudProfile() = default;
    /// Metres.
    virtual float GetDistanceValue() const = 0;
    virtual void SetDistanceValue(float metres) = 0;
    virtual bool IsRewardUnlocked(int reward) const = 0;
    /// Whether the profile is being saved and the saving notice is up.
    virtual bool IsSavingNoticeShown() const { return false; }

    /// The installed view, or null.
    static HudProfile* Get();
    /// Installs the view (null: none).
    static void Install(HudProfile* profile);
};
