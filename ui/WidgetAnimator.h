#pragma once

#include "ui/MenuDrawTarget.h"
#include "ui/MenuLayoutFormat.h"

#include <cstdint>

class MenuPageController;

/// The common widget header as read from a layout.
struct MenuWidgetHeader
{
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_width = 0.0f;
    float m_height = 0.0f;
    MenuColour m_colour;
    float m_scale = 1.0f;
    int16_t m_intro = -1;
    int16_t m_loop = -1;
    int16_t m_outro = -1;
};

/// Plays a widget's intro, loop and outro from the menu's animation records, in menu time.
class WidgetAnimator
{
public:
    enum EPhase
    {
        EPhase_Begin = 0,
        EPhase_Intro = 1,
        EPhase_LoopSetUp = 2,
        EPhase_Loop = 3,
        EPhase_OutroSetUp = 4,
        EPhase_Outro = 5,
        EPhase_Finished = 6,
    };
    enum ESlide
    {
        ESlide_NotStarted = 0,
        ESlide_Running = 1,
        ESlide_Finished = 2,
    };

    // Animation opcodes.
    static constexpr int kFadeIn = 1, kSlideX = 2, kSlideY = 3;
    static constexpr int kPulseAlpha = 10, kPulseScale = 11, kPulseExtra = 12, kGrow = 13, kShrink = 14;
    static constexpr int kReverseIntro = 15, kFadeOut = 16, kSlideXBack = 17, kSlideYBack = 18;
    static constexpr int kWaveXNeg = 19, kWaveX = 20, kWaveYNeg = 21, kWaveY = 22, kPlaySound = 23;

    /// Animates the header's widget, whose drawn position is at (x, y).
    void Initialise(const MenuWidgetHeader& header, float* x, float* y, MenuPageController* controller);
    /// Back to the beginning; with skip the intro's end state at once.
    void Start(bool skip);
    /// One update of the screen, at the controller's menu time.
    void Step();
    /// One update at the given menu time.
    void StepAt(float now);
    /// Whether the opcode's track runs over its duration (the others ignore it).
    static bool IsTimedOpcode(int opcode);
    /// Sets to 0 the duration of every timed track of the record that is not a finite time of at
    /// least one menu update, so that the track does not run; answers how many it set.
    static uint32_t RefuseUnplayableDurations(AnimationRecord& record);
    /// Into the outro (a screen's exit).
    void BeginOutro() { m_phase = EPhase_OutroSetUp; }
    /// Restarts the loop; a fade-in intro is put to its end state first.
    void RestartLoop();

    EPhase Phase() const { return m_phase; }
    ESlide SlideStatus() const { return m_slide; }
    float Alpha() const { return m_alpha; }
    void SetAlpha(float alpha) { m_alpha = alpha; }
    float Scale() const { return m_scale; }
    float Extra() const { return m_extra; }
    float OffsetX() const { return m_offsetX; }
    float OffsetY() const { return m_offsetY; }
    /// The header colour with the animated alpha.
    MenuColour Colour() const;
    void SetIntro(int16_t index) { m_header.m_intro = index; }
    void SetOutro(int16_t index) { m_header.m_outro = index; }

private:
    struct Track
    {
        bool m_running = false;
        int8_t m_direction = 0;
        float m_start = 0.0f;
        float m_end = 0.0f;
        float m_duration = 0.0f;
    };

    float Clock() const;
    const AnimationRecord* Record(int index) const;
    void StartTracks(const AnimationRecord& record, float now);
    void EndIntroTrack(int track);
    bool StepIntro(float now);
    bool StepOutro(float now);
    void StepLoop(float now);
    /// Moves a running loop track on to the period holding now; false when it cannot run.
    static bool AdvanceLoopTrack(Track& track, float now);
    void SetUpLoop(float now);

    MenuWidgetHeader m_header;
    float* m_x = nullptr;
    float* m_y = nullptr;
    float m_layoutX = 0.0f;
    float m_layoutY = 0.0f;
    MenuPageController* m_controller = nullptr;
    AnimationRecord m_record;
    bool m_hasRecord = false;
    EPhase m_phase = EPhase_Begin;
    ESlide m_slide = ESlide_NotStarted;
    Track m_tracks[2];
    float m_alpha = 1.0f;
    float m_scale = 1.0f;
    float m_extra = 0.0f;
    float m_offsetX = 0.0f;
    float m_offsetY = 0.0f;
    bool m_soundPlayed[2] = {};
};
