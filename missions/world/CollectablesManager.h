#pragma once

// The pickups that lie in the world: health packs, weapons, the collectables the player's profile
// counts and plain mission pickups. Each tick the player's character may take the nearest; taking a
// collectable from a vehicle runs a short camera behind it, a white flash, a sparkle and the
// progress message, and saves the profile.
#include "core/maths/Matrix44.h"
#include "core/text/TextRef.h"
#include "world/seams/ParticleEffectHandle.h"
#include "world/seams/PresentationSeams.h"
#include "world/static/ActiveEntitySet.h"
#include "world/static/WorldProps.h"

#include <cstdint>

class CameraMode;
class CharacterInterface;
class PickupInstance;
class RenderView;

/// One pickup in the store.
struct PickupRecord
{
    Matrix44 m_matrix = Matrix44::Identity();
    int32_t m_kind = 0;
    ActiveEntityHandle m_spatial;
    uint16_t m_modelId = 0;
    PropHandle m_prop;
    bool m_visible = false;
    float m_value = 0.0f;
    /// Owned: respawn seconds (0 none). Unowned: ticks left to lie.
    float m_time = 0.0f;
    PickupInstance* m_owner = nullptr;
    /// Ticks until it shows again; 0 none; -1 goes at the next update.
    float m_respawnCountdown = 0.0f;
    PickupRecord* m_previous = nullptr;
    PickupRecord* m_next = nullptr;
};

class CollectablesManager final : public CollectablesManagerService, private PropOwner
{
public:
    static constexpr int32_t kCapacity = 96;
    /// The entity class of the pickups' spatial entries.
    static constexpr uint32_t kSpatialClass = 9;
    /// Ticks an unowned pickup lies (a minute).
    static constexpr float kDroppedLifeTicks = 7200.0f;
    static constexpr float kTicksPerSecond = 120.0f;
    static constexpr float kSearchRadius = 5.0f;
    static constexpr float kSpinStep = 0.01f;
    static constexpr float kFullTurn = 6.284f;
    static constexpr int32_t kGlowStart = 24;
    static constexpr int32_t kGlowEnd = -120;
    static constexpr float kPickupCameraSeconds = 0.4f;
    static constexpr uint32_t kSparkleEffect = 0x168D0A94u;
    static constexpr float kDrawRange = 200.0f;

    CollectablesManager();
    ~CollectablesManager() override;
    CollectablesManager(const CollectablesManager&) = delete;
    CollectablesManager& operator=(const CollectablesManager&) = delete;

    void Reset() override;
    void Update() override;
    void Draw(RenderView& view) override;
    ActiveEntityHandle Spawn(const Matrix44& matrix, int32_t kind, float value, float time, bool asProp,
                             PickupInstance* owner) override;
    void RemoveForOwner(const PickupInstance* owner) override;
    Vector4 GetPositionForOwner(const PickupInstance* owner) const override;
    void ExpireDroppedPickups() override;

    int32_t GetCount() const { return m_count; }
    const PickupRecord* GetFirst() const { return m_head; }
    float GetSpinAngle() const { return m_spinAngle; }
    int32_t GetGlowCounter() const { return m_glowCounter; }
    bool IsGlowing() const { return m_glowCounter > 0; }
    bool IsPickupCameraRunning() const { return m_camera != nullptr; }
    float GetPickupCameraTime() const { return m_cameraTime; }
    float GetProgressTextTime() const { return m_textTime; }
    const char* GetProgressText() const { return m_progressText; }

private:
    PickupRecord* TakeSlot();
    void GiveBack(PickupRecord* record);
    void Unlink(PickupRecord* record);
    /// Takes the pickups on the nearest spatial entry within reach of the player's character.
    void TakeNearest(CharacterInterface& character);
    void UpdatePickupCamera();
    void UpdateProgressText();

    void Show(PickupRecord& record);
    void Collect(PickupRecord& record);
    void Hide(PickupRecord& record);
    bool TryTake(PickupRecord& record, CharacterInterface& character);
    bool TakeHealth(const PickupRecord& record, CharacterInterface& character);
    bool TakeWeapon(const PickupRecord& record, CharacterInterface& character);
    bool TakeCollectable(PickupRecord& record, CharacterInterface& character);
    /// The white flash, the profile's count and its message, the autosave.
    void CountCollectable(const PickupRecord& record, float textSeconds);
    void StartPickupCamera(CharacterInterface& character);
    void EndPickupCamera();

    void OnReleased(Prop* prop, uint32_t serial, uint32_t context) override;

    PickupRecord m_records[kCapacity];
    PickupRecord* m_free = nullptr;
    int32_t m_untouched = 0;
    int32_t m_count = 0;
    PickupRecord* m_head = nullptr;
    PickupRecord* m_tail = nullptr;
    CameraMode* m_camera = nullptr;
    float m_cameraTime = 0.0f;
    float m_spinAngle = 0.0f;
    ParticleEffectHandle m_effect;
    TextRef m_text;
    float m_textTime = 0.0f;
    int32_t m_glowCounter = 0;
    char m_progressText[32] = {};
};
