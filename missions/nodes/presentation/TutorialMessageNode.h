#pragma once

// MNTYPE_TUTORIAL_MESSAGE: a box of text that holds the world still until the player dismisses it.
// The boxes form one queue; only its head is shown. The first freezes the world and pauses the game's
// sounds, the last one dismissed lets them go again. The boxes run on the main ticker, so they go on
// while the world stands still.
#include "core/input/InputActionHandle.h"
#include "core/text/TextRef.h"
#include "core/time/TickEntry.h"
#include "missions/graph/MissionNode.h"
#include "missions/system/EntityUpdateLists.h"
#include "sound/SoundHandle.h"

#include <cstdint>

class RenderView;

class TutorialMessageNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 233;

    enum ETutorialState : int32_t
    {
        ETutorialState_Idle = 0,
        ETutorialState_Waiting = 1,
        ETutorialState_Freezing = 2,
        ETutorialState_Appearing = 3,
        ETutorialState_Shown = 4,
        ETutorialState_Vanishing = 6,
        ETutorialState_Done = 7,
    };

    /// Firings per second on the main ticker.
    static constexpr float kTickRate = 120.0f;
    /// What the world fade loses per firing while freezing and gains while thawing.
    static constexpr float kFreezeStep = 0.012820513f;
    static constexpr float kThawStep = 0.033333335f;
    /// What the box's alpha gains per firing while appearing and loses while vanishing.
    static constexpr float kAppearStep = 1.0f / 6.0f;
    static constexpr float kVanishStep = 0.025f;
    /// Below this alpha a vanishing box starts to give the world back (or waits to hand over).
    static constexpr float kThawAlpha = 0.5f;
    /// How far the screen darkens at a fade value of 0.
    static constexpr float kDarkening = 0.3f;
    /// The sounds: the first box arrives, a box is shown, the last box is dismissed.
    static constexpr int kArrivalBank = 180;
    static constexpr int kArrivalSound = 3;
    static constexpr int kShownBank = 0;
    static constexpr int kShownSound = 6;
    static constexpr int kDismissedBank = 180;
    static constexpr int kDismissedSound = 4;
    /// The screen edges the box is kept within.
    static constexpr float kRightLimit = 0.9f;
    static constexpr float kBottomLimit = 0.9f;
    static constexpr float kLeftLimit = 0.1f;
    /// The room round the text inside the box, in screen fractions.
    static constexpr float kMargin = 0.02f;

    /// A box's place on the screen, in screen fractions.
    struct BoxLayout
    {
        float m_left = 0.0f;
        float m_top = 0.0f;
        float m_width = 0.0f;
        float m_height = 0.0f;
    };
    /// The box of that size centred on the point, pushed back so that its right and lower edges stay
    /// within kRightLimit and kBottomLimit and its left edge not below kLeftLimit.
    static BoxLayout PlaceBox(float centreX, float centreY, float width, float height);

    TutorialMessageNode();
    /// Lets go of everything as a stop does.
    ~TutorialMessageNode() override;
    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    /// Joins the queue and the main ticker.
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    /// Leaves the queue, the draw list and the ticker and releases the held actions; when the queue
    /// is empty then, the world and its sounds go on again.
    void OnStop() override;

    ETutorialState GetTutorialState() const { return m_state; }
    float GetBoxAlpha() const { return m_boxAlpha; }
    const BoxLayout& GetLayout() const { return m_layout; }
    const TextRef& GetText() const { return m_text; }

    /// The world fade shared by every box: 1 normal, 0 frozen; and the copy drawing reads.
    static float GetWorldFade();
    static float GetDrawnFade();
    /// The box shown, or null.
    static const TutorialMessageNode* GetQueueHead();
    /// The phase of a highlight band (0-2).
    static float GetBandPhase(int band);

private:
    class Ticking final : public TickEntry
    {
    public:
        explicit Ticking(TutorialMessageNode& node) : m_node(node) {}
        void Fire() override { m_node.Fire(); }

    private:
        TutorialMessageNode& m_node;
    };
    class Drawing final : public UpdateInterface
    {
    public:
        explicit Drawing(TutorialMessageNode& node) : m_node(node) {}
        void Draw(RenderView& view) override { m_node.DrawBox(view); }

    private:
        TutorialMessageNode& m_node;
    };

    /// One firing: lays the box out and steps the state.
    void Fire();
    /// `deleted` turns true when the node's own wires delete it.
    void Step(const bool& deleted);
    void StepShown(const bool& deleted);
    void StepVanishing();
    void LayOut();
    void DrawBox(RenderView& view);
    void JoinQueue();
    /// Out of the queue; the next box becomes the head when this one was.
    void LeaveQueue();
    void Leave();
    void ShowDrawing(bool shown);
    bool IsSkipActive();
    /// The world fade back to 1, the world's speed with it and the game's sounds resumed.
    static void ThawWorld();
    static void AdvanceBandPhases();

    Ticking m_ticking;
    Drawing m_drawing;
    TextRef m_text;
    float m_centreX = 0.5f;
    float m_centreY = 0.5f;
    float m_width = 0.5f;
    float m_background[4] = {0.0f, 0.0f, 0.0f, 0.8f};
    float m_textColour[3] = {1.0f, 1.0f, 1.0f};
    BoxLayout m_layout;
    float m_boxAlpha = 0.0f;
    ETutorialState m_state = ETutorialState_Idle;
    TutorialMessageNode* m_previous = nullptr;
    TutorialMessageNode* m_next = nullptr;
    bool m_inQueue = false;
    bool m_drawn = false;
    InputActionHandle m_skip;
    bool m_skipWasActive = false;
    /// The arrival and dismissal sounds, and the sound of the box shown.
    SoundHandle m_cueSound;
    SoundHandle m_shownSound;
    /// Set by the destructor while a firing runs, which the node's own wires may end.
    bool* m_deleted = nullptr;
};
