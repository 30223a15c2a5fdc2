#pragma once

#include <cstdint>

/// What missions ask of the garage and its vehicle editor: the editor's ten features, the game
/// flow's two garage switches, the vehicles stored, and how the editor was left. Until the garage
/// is built the least one keeps the feature mask and the switches, stores nothing (it has no
/// slots) and is never left with a result pending; the garage installs its own.
class MissionGarage
{
public:
    static constexpr uint32_t kAllFeatures = 1023;
    static constexpr int32_t kSwitchCount = 2;

    virtual ~MissionGarage() = default;
    virtual uint32_t GetFeatureMask() const { return m_features; }
    /// Only the ten feature bits are kept.
    virtual void SetFeatureMask(uint32_t mask) { m_features = mask & kAllFeatures; }
    virtual bool GetSwitch(int32_t which) const { return IsSwitch(which) && m_switches[which]; }
    virtual void SetSwitch(int32_t which, bool on)
    {
        if (IsSwitch(which))
            m_switches[which] = on;
    }
    /// Whether a vehicle of the model is stored.
    virtual bool HoldsVehicle(uint32_t /*model*/) const { return false; }
    /// Stores the model in the first empty slot; false when no slot is empty.
    virtual bool StoreVehicle(uint32_t /*model*/) { return false; }
    /// The editor was left while a result is still to come.
    virtual bool WasLeftWithResultPending() const { return false; }
    /// A mission's editor session ended.
    virtual void OnEditorClosed() {}
    bool IsEditorActive() const { return m_editorActive; }
    void SetEditorActive(bool active) { m_editorActive = active; }

    /// The installed garage (the least one until the garage installs its own).
    static MissionGarage& Get();
    /// Null: the least one again.
    static void Install(MissionGarage* garage);

private:
    static bool IsSwitch(int32_t which) { return which >= 0 && which < kSwitchCount; }

    uint32_t m_features = kAllFeatures;
    bool m_switches[kSwitchCount] = {};
    bool m_editorActive = false;
};
