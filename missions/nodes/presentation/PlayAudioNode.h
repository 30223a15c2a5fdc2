#pragma once

// MNTYPE_PLAY_AUDIO: one sound of a sound bank, played when its bank is present: two-dimensional,
// on the reserved speech voice with the speech's subtitles, or following an actor.
#include "core/maths/PositionedObject.h"
#include "missions/graph/MissionNode.h"
#include "sound/game/ScriptedSound.h"

#include <cstdint>

class EntityInstance;
class LocatableInterface;

class PlayAudioNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 221;
    /// Seconds the bank may take to become present, whatever the mission data asks for.
    static constexpr float kLoadTimeout = 3.0f;
    /// The "Flags" bit that plays the sound on the reserved speech voice, with its subtitles.
    static constexpr uint32_t kSpeechFlag = 1u << 17;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    /// Asks for the sound's bank and notes the time.
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    /// Plays the sound once the bank is present; success when it has ended, or when the bank has not
    /// come within the time-out.
    int32_t OnUpdate(uint8_t& proceed, int32_t& outcome) override;
    /// Stops the voice and the speech's subtitles.
    void OnStop() override;

    int32_t GetBank() const { return m_bank; }
    int32_t GetSound() const { return m_sound; }
    bool HasPlayed() const { return m_played; }
    bool IsSoundPlaying() const { return m_scripted.IsPlaying(); }

private:
    /// An actor that only tells where it is, followed as a still object.
    class PointFollower final : public PositionedObject
    {
    public:
        void GetPosition(Vector4& out) const override;
        const LocatableInterface* m_point = nullptr;
    };

    /// The object the sound follows: the actor's own, or its point; null without an actor.
    const PositionedObject* FollowedObject();
    void Play();

    ScriptedSound m_scripted;
    PointFollower m_pointFollower;
    EntityInstance* m_actor = nullptr;
    int32_t m_bank = -1;
    int32_t m_sound = -1;
    float m_volume = 1.0f;
    uint32_t m_flags = 0;
    int32_t m_startTick = 0;
    bool m_played = false;
    bool m_subtitled = false;
};
