#pragma once

#include "core/registry/ServiceTypes.h"
#include "world/WorldServiceIds.h"
#include "core/app/views/ViewportUpdater.h"
#include "core/text/TextRef.h"
#include "core/time/EventListener.h"

#include <cstdint>

class RenderView;

/// Draws a screen quad (normalised units) of a colour (r, g, b, a) on the view, in the sprite pass
/// of the text; inside a draw hook. It is drawn with texture word 0 until the overlays' white
/// texture is loaded for it.
void DrawFlatQuad(RenderView& view, float x, float y, float width, float height, const float* rgba);

/// One queued mission text.
struct MissionTextEntry
{
    bool m_active = false;
    float m_duration = 0.0f;    ///< seconds
    float m_startTime = 0.0f;   ///< seconds of game time: world steps / 120
    TextRef m_text;
    bool m_timed = false;
};

/// What the display draws for its front entry this frame.
struct MissionTextFrame
{
    const char* m_format = nullptr;   ///< "%t" for a table entry, else "%s"
    const char* m_argument = nullptr; ///< the string for "%s"
    int32_t m_table = -1;             ///< the StringTableManager handle for "%t"
    int32_t m_stringId = -1;
    float m_textAlpha = 0.0f;
    float m_panelAlpha = 0.0f;
};

/// The mission texts on screen (service 184): a queue of at most five, of which the front one is
/// drawn over a panel. Made and registered by the game world at its start; drawn through the
/// viewport updater's view while the world is shown. Entries leave only when removed: an expired
/// timed entry stays in front, drawn with alpha 0, until its mission removes it.
class MissionTextDisplay : public ViewDrawHook, public EventListener
{
public:
    static constexpr int32_t kCapacity = 5;
    /// The player's fade after death, per drawn frame.
    static constexpr float kFadeStep = 1.0f / 30.0f;
    /// Seconds before the end of a timed entry over which it fades out.
    static constexpr float kFadeOutSeconds = 0.5f;
    static constexpr float kTextX = 0.1f;
    static constexpr float kTextY = 0.34f;
    static constexpr float kTextScale = 0.8f;
    /// The text is centred in a box from its x as wide as the screen less a margin of x each side;
    /// the panel fills that box.
    static constexpr float kBoxWidth = 1.0f - 2.0f * kTextX;
    /// The panel: taller than the text, and raised above it (normalised units).
    static constexpr float kPanelExtraHeight = 0.05f;
    static constexpr float kPanelRaise = 1.0f / 60.0f;

    MissionTextDisplay() = default;
    /// Leaves the dispatcher and the viewport updater and empties the queue.
    ~MissionTextDisplay() override;
    MissionTextDisplay(const MissionTextDisplay&) = delete;
    MissionTextDisplay& operator=(const MissionTextDisplay&) = delete;

    /// Listens to the events, clears the fade and joins the viewport updater.
    virtual void Register();

    /// Queues a text from now; with five queued the oldest goes first.
    void Add(const TextRef& text, float duration, bool timed);
    /// Removes every entry whose reference is equal.
    void Remove(const TextRef& text);
    void Clear() { m_count = 0; }
    bool IsFront(const TextRef& text) const { return m_count > 0 && m_entries[0].m_text == text; }
    int32_t GetCount() const { return m_count; }
    const MissionTextEntry& GetEntry(int32_t index) const { return m_entries[index]; }
    float GetFade() const { return m_fade; }

    /// Advances the player fade by one frame and answers what the front entry draws; false with
    /// nothing queued.
    bool PrepareFrame(MissionTextFrame& frame);

    void Draw(RenderView* view) override;
    void OnEvent(const char* name, const char* argument) override;

    /// The game time now, seconds.
    static float Now();

private:
    MissionTextEntry m_entries[kCapacity];
    int32_t m_count = 0;
    float m_fade = 0.0f;
    bool m_subscribed = false;
    bool m_registered = false;
};

TAMSOL_SERVICE_TYPE(EWorldService_MissionTextDisplay, MissionTextDisplay);
