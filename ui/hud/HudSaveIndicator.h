#pragma once

#include <cstdint>

class OverlaySet;
class RenderView;
struct OverlayItem;

/// The saving indicator: a sprite drawn pulsing while the autosave shows its saving notice.
class HudSaveIndicator
{
public:
    static constexpr int32_t kSpriteA = 86;
    static constexpr int32_t kSpriteB = 101;
    static constexpr float kPulseStep = 0.1f;

    explicit HudSaveIndicator(OverlaySet& set);

    /// One drawn frame: the pulse moves on; while saving the sprite is drawn at once.
    void Draw(RenderView& view, bool saving);

    float GetPhase() const { return m_phase; }

private:
    OverlaySet* m_set = nullptr;
    OverlayItem* m_spriteA = nullptr;
    OverlayItem* m_spriteB = nullptr;
    float m_phase = 0.0f;
};
