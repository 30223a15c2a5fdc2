#pragma once

#include "sound/SoundHandle.h"

#include <cstdint>

class OverlaySet;
struct OverlayItem;

/// The notice that the mission progress moved on: a pulsing sprite, a sound and a pad pulse, gone
/// after five seconds.
class HudProgressNotice
{
public:
    static constexpr float kShownSeconds = 5.0f;
    static constexpr float kPulseStep = 0.1f;
    /// The notice's sound: sound 0 of the era's bank slot.
    static constexpr int32_t kBankSlotThen = 180;
    static constexpr int32_t kBankSlotNow = 181;

    HudProgressNotice(OverlaySet& set, int32_t spriteId, int32_t era);
    /// Stops the sound.
    ~HudProgressNotice();
    HudProgressNotice(const HudProgressNotice&) = delete;
    HudProgressNotice& operator=(const HudProgressNotice&) = delete;

    /// Shows the notice at the game time (seconds).
    void Signal(float seconds);
    void Hide();
    /// Hides the notice once it has been up five seconds at the game time.
    void Update(float seconds);
    /// The pulse of one drawn frame.
    void Pulse();

    bool IsShown() const;
    const OverlayItem* GetSprite() const { return m_sprite; }

private:
    SoundHandle m_sound;
    OverlayItem* m_sprite = nullptr;
    float m_phase = 0.0f;
    float m_startSeconds = 0.0f;
    int32_t m_bankSlot = kBankSlotNow;
};
