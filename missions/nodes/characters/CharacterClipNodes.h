#pragma once

// The nodes that act on a character directly rather than through its controllers: playing an
// animation clip on it, and switching character speech on or off.
#include "missions/nodes/characters/CharacterControlNode.h"

#include <cstdint>

/// Plays a clip on the character; with the loop flag it plays it again each time it finishes.
class CharacterAnimationControlNode final : public CharacterControlNode
{
public:
    static constexpr int32_t kObjectType = 162;
    static constexpr uint32_t kLoopFlag = 1u << 16;
    /// The clip states the instance answers.
    enum EClipState : int32_t
    {
        EClipState_Playing = 1,
        EClipState_Finished = 2,
        EClipState_Failed = 3,
    };

    ~CharacterAnimationControlNode() override;
    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    int32_t OnUpdate(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override;

    int32_t GetClip() const { return m_clip; }
    int32_t GetClipType() const { return m_clipType; }
    int32_t GetStartTick() const { return m_startTick; }

private:
    void StopPlayingClip();

    int32_t m_clip = 0;
    int32_t m_clipType = 0;
    bool m_loop = false;
    bool m_configured = false;
    int32_t m_startTick = 0;
};

/// Switches character speech on or off ("Activity" 1: off).
class CharacterSoundControlNode final : public CharacterControlNode
{
public:
    static constexpr int32_t kObjectType = 163;
    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    int32_t OnUpdate(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override {}

private:
    int32_t m_activity = 1;
};

/// Clip play on a mission character: `clip` is a character animation number, `clipType` 0 plays
/// its full-body clip, 1 its overlay clip; through its linked character, else nothing plays (the
/// state is then 2, finished, as for a character that is not there).
void PlayCharacterClip(CharacterInstance& character, int32_t clip, int32_t clipType, bool force);
int32_t GetCharacterClipState(const CharacterInstance& character, int32_t clip, int32_t clipType);
void StopCharacterClips(CharacterInstance& character);
