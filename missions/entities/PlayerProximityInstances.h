#pragma once

// The instances that react to where the player's character is: a looping sound that fades in as the
// player comes near, and a point that fires once when the player stands at it, faces it and presses
// the action button.
#include "core/input/InputActionHandle.h"
#include "missions/entities/MissionEntity.h"
#include "missions/system/EntityUpdateLists.h"
#include "sound/SoundHandle.h"

class AudioEmitterInstance final : public MissionEntity<EntityInstance, EEntityTypeId_AudioEmitter>,
                                   private UpdateInterface
{
public:
    ~AudioEmitterInstance() override;
    EntityInstance* Create(const PropertyReader& block, uint32_t actorWord, uint32_t userWordA, uint32_t userWordB,
                           MissionInstance* mission) override;
    /// Joins the update list; `Deactivate` stops the voice and leaves it.
    bool Activate() override;
    void Deactivate() override;

    /// Hears the player's character at the point (x and z count): starts the loop on coming within
    /// the fade-out radius of the full-volume circle, sets its volume, stops it on going out.
    void HearPlayerAt(const Vector4& point);
    bool IsInside() const { return m_inside; }
    /// The volume the voice was last given (0 while out of range).
    float GetVolume() const { return m_volume; }
    const SoundHandle& GetVoice() const { return m_voice; }

private:
    void Update() override;

    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_bank = 0;
    int32_t m_sound = 0;
    float m_fullVolumeRadius = 0.0f;
    float m_fadeOutRadius = 0.0f;
    uint32_t m_flags = 0;
    SoundHandle m_voice;
    float m_volume = 0.0f;
    bool m_inside = false;
    bool m_active = false;
};

class WalkInTriggerInstance final : public MissionEntity<EntityInstance, EEntityTypeId_WalkInTrigger>,
                                    private UpdateInterface
{
public:
    /// Within this x/z distance of the point (not at it), the player can fire it.
    static constexpr float kReach = 1.0f;
    /// The cosine the angle between the player's forward and the way to the point must exceed.
    static constexpr float kFacingCosine = 0.707f;

    WalkInTriggerInstance();
    ~WalkInTriggerInstance() override;
    EntityInstance* Create(const PropertyReader& block, uint32_t actorWord, uint32_t userWordA, uint32_t userWordB,
                           MissionInstance* mission) override;
    bool IsTriggered() const { return m_triggered; }
    /// One look at the player: at `point`, facing `forward`, the button down or not. Fires on the
    /// step the button goes down while the player is in reach, facing the point, and the point
    /// faces the player.
    void Check(const Vector4& point, const Vector4& forward, bool buttonDown);

private:
    void Update() override;
    void Leave();

    Matrix44 m_matrix = Matrix44::Identity();
    InputActionHandle m_button;
    bool m_wasDown = false;
    bool m_triggered = false;
    bool m_listed = false;
};
