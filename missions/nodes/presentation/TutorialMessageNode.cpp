/*
 * Runs the tutorial boxes as a linked list of nodes whose head, world fade and band phases live in
 * s_shared. OnStart joins the list and the main ticker; from then on a firing lays the box out and
 * takes one step of the state machine, in which only the head gets past waiting. Drawing goes
 * through a separate entry that reads what the firings left behind. Leave undoes all of this and
 * serves both OnStop and the destructor.
 */
#include "missions/nodes/presentation/TutorialMessageNode.h"

#include "control/camera/ScreenQuad.h"
#include "control/input/InputActionDomain.h"
#include "core/app/timing/GameSpeed.h"
#include "core/input/InputActions.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "core/text/TextRenderer.h"
#include "core/time/Ticker.h"
#include "missions/entities/MissionEntity.h"
#include "missions/files/PropertyReader.h"
#include "missions/graph/NodeClassRegistration.h"
#include "render/services/ViewTextTarget.h"
#include "sound/SoundManager.h"
#include "world/Spooling/TextTableChunkManager.h"
#include "world/WorldServiceIds.h"

#include <algorithm>
#include <cstring>

namespace
{
/// What every box shares: the queue's head, the world fade and the highlight bands' phases.
struct TutorialShared
{
    // The list owns no node: a node links itself in and has to be unlinked before it dies, which
    // the destructor does through Leave.
    TutorialMessageNode* m_head = nullptr;
    // Stepped by the head box alone, since the others stay in the waiting state.
    float m_fade = 1.0f;
    float m_drawnFade = 1.0f;
    float m_phases[3] = {-0.4f, -0.2f, 0.0f};
    float m_directions[2] = {1.0f, 1.0f};
};
TutorialShared s_shared;

/// The two pulsing bands run between their limits and back; the third runs from 0 to 3 and again.
constexpr float kBandLow[2] = {-0.4f, -0.2f};
constexpr float kBandHigh = 1.05f;
constexpr float kBandSteps[3] = {0.004f, 0.002f, 0.0045f};
constexpr float kSweepEnd = 3.0f;
/// The bands' look: how wide and how bright, over the box.
constexpr float kBandWidth = 0.08f;
constexpr float kBandAlpha = 0.12f;

SimulationActionFlags* SimulationActions()
{
    return GetService<SimulationActionFlags>(EService_SimulationActionFlags);
}

void ReleaseHeldActions()
{
    if (SimulationActionFlags* const actions = SimulationActions())
        actions->BlockAllHeld();
}

void SetWorldTimeScale(float scale)
{
    (void)GameSpeed::Get().SetTimeScale(scale);
}

// Leaves rgb as it was when the property is missing, so the member's earlier value stays in force.
// Only the first 12 of the 16 bytes are used.
void ReadColour(const PropertyReader& reader, const char* name, float* rgb)
{
    uint8_t bytes[16] = {};
    if (!reader.BindFPoint3(name, bytes))
        return;
    std::memcpy(rgb, bytes, 3 * sizeof(float));
}

/// The text's format, its argument and its string table; table -1 draws the format with the argument.
struct TextToDraw
{
    const char* m_format = "%s";
    const char* m_argument = kNoStringText;
    int32_t m_table = -1;
    uint32_t m_stringId = 0;
};

// A localised text whose table is found is drawn by its id. Otherwise the plain text becomes the
// argument of "%s", so a percent sign in it is not taken as a format. With neither, the argument
// stays kNoStringText.
TextToDraw TextOf(const TextRef& text)
{
    TextToDraw out;
    const auto* const tables = GetService<TextTableChunkManager>(EWorldService_TextTableChunkManager);
    const int32_t table = tables != nullptr && text.IsLocalised() ? tables->FindTable(text.GetTableKey())
                                                                  : TextTableChunkManager::kNoTable;
    if (table != TextTableChunkManager::kNoTable)
    {
        out.m_table = table;
        out.m_stringId = uint32_t(text.GetTextId());
    }
    else if (text.GetPlainText() != nullptr)
        out.m_argument = text.GetPlainText();
    return out;
}
} // namespace

// ---- Layout -------------------------------------------------------------------------------------

TutorialMessageNode::BoxLayout TutorialMessageNode::PlaceBox(float centreX, float centreY, float width, float height)
{
    BoxLayout box;
    box.m_width = width;
    box.m_height = height;
    // A box 0.4 wide centred on x 0.8 starts at 0.6 and would end at 1.0, past the limit of 0.9,
    // so its left edge moves to 0.5.
    box.m_left = centreX - 0.5f * width;
    box.m_top = centreY - 0.5f * height;
    if (box.m_left + width > kRightLimit)
        box.m_left = kRightLimit - width;
    if (box.m_top + height > kBottomLimit)
        box.m_top = kBottomLimit - height;
    // Tested last, so the left limit wins: a box 0.9 wide is first pushed to 0.0 and then back to
    // 0.1, and overruns the right limit.
    if (box.m_left < kLeftLimit)
        box.m_left = kLeftLimit;
    return box;
}

// The height follows from the text, wrapped at the box's width less two margins. DrawBox has to
// use the same font slot and wrap width, or the text would no longer fit the box measured here.
// Without a renderer the text counts as 0 high and the box is two margins, 0.04, high.
void TutorialMessageNode::LayOut()
{
    float textHeight = 0.0f;
    if (TextRenderer* const renderer = GetService<TextRenderer>(EService_TextRenderer))
    {
        const TextToDraw text = TextOf(m_text);
        TextStyle style;
        style.m_fontSlot = renderer->CurrentSlot();
        style.m_wrapWidth = m_width - 2.0f * kMargin;
        if (text.m_table >= 0)
        {
            style.m_stringTable = text.m_table;
            textHeight = renderer->MeasureStringIdText(true, style, text.m_stringId).m_height;
        }
        else
        {
            const TextFormatArg argument(text.m_argument);
            textHeight = renderer->MeasureText(true, style, text.m_format, {&argument, 1}).m_height;
        }
    }
    m_layout = PlaceBox(m_centreX, m_centreY, m_width, textHeight + 2.0f * kMargin);
}

// ---- Properties and the queue -------------------------------------------------------------------

TutorialMessageNode::TutorialMessageNode()
    : m_ticking(*this), m_drawing(*this), m_skip(EInputAction_SkipButton, nullptr)
{
}

TutorialMessageNode::~TutorialMessageNode()
{
    // Non-null only while Fire is on the stack; it tells Fire that the members are gone.
    if (m_deleted != nullptr)
        *m_deleted = true;
    Leave();
}

void TutorialMessageNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_text.Clear();
    reader.BindLocalisedText("Message", m_text);
    m_centreX = 0.5f;
    m_centreY = 0.5f;
    m_width = 0.5f;
    reader.BindScalar("Position X", m_centreX);
    reader.BindScalar("Position Y", m_centreY);
    reader.BindScalar("Width", m_width);
    ReadColour(reader, "Background Colour", m_background);
    reader.BindScalar("Background Alpha", m_background[3]);
    ReadColour(reader, "Text Colour", m_textColour);
}

// Appends at the tail, so boxes are shown in the order they started. Only a box that finds the
// queue empty pauses the sounds and plays the arrival cue; a later one joins a world that is
// already held.
void TutorialMessageNode::JoinQueue()
{
    TutorialMessageNode* tail = s_shared.m_head;
    while (tail != nullptr && tail->m_next != nullptr)
        tail = tail->m_next;
    m_previous = tail;
    m_next = nullptr;
    m_inQueue = true;
    if (tail != nullptr)
    {
        tail->m_next = this;
        return;
    }
    s_shared.m_head = this;
    if (SoundManager* const sounds = GetService<SoundManager>(EService_SoundManager))
        sounds->Pause();
    m_cueSound.Stop();
    m_cueSound.Play(kArrivalBank, kArrivalSound, 1.0f, 1.0f);
}

void TutorialMessageNode::LeaveQueue()
{
    // StepVanishing leaves the queue before the node stops, and Leave then calls this again; the
    // second call must not touch the links.
    if (!m_inQueue)
        return;
    if (m_previous != nullptr)
        m_previous->m_next = m_next;
    if (m_next != nullptr)
        m_next->m_previous = m_previous;
    if (s_shared.m_head == this)
        s_shared.m_head = m_next;
    m_previous = nullptr;
    m_next = nullptr;
    m_inQueue = false;
}

// Callers come here only once the queue is empty, because clearing the head would cut off boxes
// still waiting.
void TutorialMessageNode::ThawWorld()
{
    s_shared.m_head = nullptr;
    s_shared.m_fade = 1.0f;
    s_shared.m_drawnFade = 1.0f;
    SetWorldTimeScale(1.0f);
    if (SoundManager* const sounds = GetService<SoundManager>(EService_SoundManager))
        sounds->Resume();
}

void TutorialMessageNode::ShowDrawing(bool shown)
{
    if (shown == m_drawn)
        return;
    EntityUpdateLists* const lists = FindEntityUpdateLists();
    // m_drawn turns true only if the list took the entry, so a removal is asked for only after a
    // successful add.
    if (shown)
        m_drawn = lists != nullptr && lists->AddDraw(&m_drawing);
    else
    {
        if (lists != nullptr)
            lists->RemoveDraw(&m_drawing);
        m_drawn = false;
    }
}

void TutorialMessageNode::OnStart(uint8_t& /*proceed*/, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_None;
    if (IsRegistered() || m_inQueue)
        return;
    // The constructor gave the handle no action flags, so the handle is made anew with the service
    // found at this start.
    m_skip = InputActionHandle(EInputAction_SkipButton, SimulationActions());
    m_skipWasActive = false;
    m_boxAlpha = 0.0f;
    m_state = ETutorialState_Waiting;
    JoinQueue();
    if (Ticker* const ticker = GetService<Ticker>(EService_Ticker))
        ticker->AddEntry(m_ticking, kTickRate);
    outcome = EMissionNodeOutcome_Pending;
}

void TutorialMessageNode::Leave()
{
    if (Ticker* const ticker = GetService<Ticker>(EService_Ticker); ticker != nullptr && m_ticking.IsInTicker())
        ticker->RemoveEntry(m_ticking);
    ShowDrawing(false);
    // Read before LeaveQueue clears it. A box that already handed over or thawed the world in
    // StepVanishing must not thaw it a second time here.
    const bool wasQueued = m_inQueue;
    LeaveQueue();
    // A node that was never started is still idle, and its destruction leaves the player's held
    // actions alone.
    if (m_state != ETutorialState_Idle)
        ReleaseHeldActions();
    // The last box gone gives the world back; while others wait it stays as it is.
    if (wasQueued && s_shared.m_head == nullptr)
        ThawWorld();
    m_state = ETutorialState_Idle;
    m_boxAlpha = 0.0f;
}

void TutorialMessageNode::OnStop()
{
    Leave();
}

// ---- The firing ---------------------------------------------------------------------------------

void TutorialMessageNode::Fire()
{
    LayOut();
    // The flag lives on the stack because the outputs fired in StepShown may delete this node.
    // Once it is true no member may be touched, not even to clear m_deleted.
    bool deleted = false;
    m_deleted = &deleted;
    Step(deleted);
    if (deleted)
        return;
    m_deleted = nullptr;
    s_shared.m_drawnFade = s_shared.m_fade;
}

// Brings the action flags up to date first, so that the answer belongs to this firing even while
// the world stands still.
bool TutorialMessageNode::IsSkipActive()
{
    if (SimulationActionFlags* const actions = SimulationActions())
        actions->Update();
    return m_skip.IsActive();
}

// Takes at most one state change per firing, so a new state's work begins with the next one. A box
// that inherits a world already at fade 0 therefore passes through freezing in a single firing.
void TutorialMessageNode::Step(const bool& deleted)
{
    switch (m_state)
    {
    case ETutorialState_Waiting:
        if (s_shared.m_head == this)
        {
            ShowDrawing(true);
            m_state = ETutorialState_Freezing;
        }
        break;
    case ETutorialState_Freezing:
        // From 1 the fade needs about 78 firings, or 0.65 seconds, to reach 0. Only the fade moves
        // here; the time scale is first set in the appearing state, so this state does not slow
        // the world.
        s_shared.m_fade = std::max(0.0f, s_shared.m_fade - kFreezeStep);
        if (s_shared.m_fade <= 0.0f)
        {
            ReleaseHeldActions();
            m_state = ETutorialState_Appearing;
        }
        break;
    case ETutorialState_Appearing:
        // Set again at each firing while the box appears and is shown, which overrides a time
        // scale set elsewhere in the meantime.
        SetWorldTimeScale(s_shared.m_fade);
        m_boxAlpha = std::min(1.0f, m_boxAlpha + kAppearStep);
        if (m_boxAlpha >= 1.0f)
        {
            m_shownSound.Play(kShownBank, kShownSound, 1.0f, 1.0f);
            // Remembers the button as it is now. One already held when the box is complete must be
            // let go and pressed again, because StepShown reacts only to a change from inactive to
            // active.
            m_skipWasActive = IsSkipActive();
            m_state = ETutorialState_Shown;
        }
        break;
    case ETutorialState_Shown:
        StepShown(deleted);
        break;
    case ETutorialState_Vanishing:
        StepVanishing();
        break;
    default:
        // A box that is done ends its node here, one firing after it left the queue.
        Stop();
        break;
    }
}

void TutorialMessageNode::StepShown(const bool& deleted)
{
    SetWorldTimeScale(s_shared.m_fade);
    const bool active = IsSkipActive();
    const bool pressed = active && !m_skipWasActive;
    m_skipWasActive = active;
    if (!pressed)
        return;
    ReleaseHeldActions();
    FireOutputs(EMissionNodeOutcome_Success);
    // The wires may have stopped the box, or ended its mission and deleted it.
    if (deleted || m_state != ETutorialState_Shown)
        return;
    if (m_next == nullptr)
    {
        m_cueSound.Stop();
        m_cueSound.Play(kDismissedBank, kDismissedSound, 1.0f, 1.0f);
    }
    m_state = ETutorialState_Vanishing;
}

void TutorialMessageNode::StepVanishing()
{
    // From 1 the alpha takes about 20 firings to come down to kThawAlpha and about 20 more to
    // reach 0.
    m_boxAlpha = std::max(0.0f, m_boxAlpha - kVanishStep);
    if (m_boxAlpha >= kThawAlpha)
        return;
    if (m_next != nullptr)
    {
        // With a successor the box fades out completely before it leaves the queue, so the two are
        // not drawn over each other. The fade and the time scale are left alone for the successor.
        if (m_boxAlpha > 0.0f)
            return;
        // The next box takes over the frozen world.
        LeaveQueue();
        ShowDrawing(false);
        m_state = ETutorialState_Done;
        return;
    }
    // Without a successor the fade climbs from 0 in about 30 firings, a quarter of a second, while
    // the alpha goes on falling. The time scale jumps to 1 only in ThawWorld at the end. If a box
    // joins during the climb, the branch above takes over and the new head freezes the world from
    // the fade reached so far.
    s_shared.m_fade = std::min(1.0f, s_shared.m_fade + kThawStep);
    if (s_shared.m_fade < 1.0f)
        return;
    LeaveQueue();
    ThawWorld();
    m_state = ETutorialState_Done;
}

// ---- Drawing ------------------------------------------------------------------------------------

void TutorialMessageNode::AdvanceBandPhases()
{
    // Advanced once per DrawBox, so the bands' speed follows the draws and not the firings. The
    // phases are shared, so the motion carries on from one box to the next.
    for (int band = 0; band < 2; ++band)
    {
        float& phase = s_shared.m_phases[band];
        float& direction = s_shared.m_directions[band];
        phase += direction * kBandSteps[band];
        if (phase >= kBandHigh)
        {
            phase = kBandHigh;
            direction = -1.0f;
        }
        else if (phase <= kBandLow[band])
        {
            phase = kBandLow[band];
            direction = 1.0f;
        }
    }
    // A round takes about 667 draws, of which the first 222 or so cross the box.
    float& sweep = s_shared.m_phases[2];
    sweep += kBandSteps[2];
    if (sweep >= kSweepEnd)
        sweep = 0.0f;
}

void TutorialMessageNode::DrawBox(RenderView& view)
{
    AdvanceBandPhases();
    ScreenQuad quad;
    quad.SetView(&view);
    // At a fade of 0 the black layer has alpha 0.3, at 0.5 it has 0.15.
    const float darkening[4] = {0.0f, 0.0f, 0.0f, (1.0f - s_shared.m_drawnFade) * kDarkening};
    quad.Draw(0.0f, 0.0f, 1.0f, 1.0f, darkening, false);
    const BoxLayout& box = m_layout;
    const float background[4] = {m_background[0], m_background[1], m_background[2], m_background[3] * m_boxAlpha};
    quad.Draw(box.m_left, box.m_top, box.m_width, box.m_height, background, true);
    // The highlight bands cross the box where their phases put them (a phase of 0 the left edge, 1
    // the right); the sweep's first third crosses it once and then rests.
    const float bandPlaces[3] = {s_shared.m_phases[0], s_shared.m_phases[1], s_shared.m_phases[2]};
    for (const float place : bandPlaces)
    {
        // The band is clipped to the box. At phase -0.04 a band 0.08 wide shows only its right
        // half, at the box's left edge; at phases of 1 and above, or -0.08 and below, nothing is
        // left and it is skipped.
        const float start = box.m_left + place * box.m_width;
        const float left = std::max(box.m_left, start);
        const float right = std::min(box.m_left + box.m_width, start + kBandWidth * box.m_width);
        if (right <= left)
            continue;
        const float band[4] = {1.0f, 1.0f, 1.0f, kBandAlpha * m_boxAlpha};
        quad.Draw(left, box.m_top, right - left, box.m_height, band, true);
    }
    // The text comes last so that it lies over the background and the bands; without a renderer
    // those are still drawn.
    TextRenderer* const renderer = GetService<TextRenderer>(EService_TextRenderer);
    if (renderer == nullptr)
        return;
    const TextToDraw text = TextOf(m_text);
    TextStyle style;
    style.m_fontSlot = renderer->CurrentSlot();
    style.m_red = m_textColour[0];
    style.m_green = m_textColour[1];
    style.m_blue = m_textColour[2];
    style.m_alpha = m_boxAlpha;
    style.m_x = box.m_left + kMargin;
    style.m_y = box.m_top + kMargin;
    style.m_wrapWidth = box.m_width - 2.0f * kMargin;
    ViewTextTarget target(view);
    if (text.m_table >= 0)
    {
        style.m_stringTable = text.m_table;
        renderer->DrawStringIdText(&target, style, text.m_stringId);
    }
    else
    {
        const TextFormatArg argument(text.m_argument);
        renderer->DrawText(&target, style, text.m_format, {&argument, 1});
    }
}

// ---- The shared state ---------------------------------------------------------------------------

float TutorialMessageNode::GetWorldFade()
{
    return s_shared.m_fade;
}

float TutorialMessageNode::GetDrawnFade()
{
    return s_shared.m_drawnFade;
}

const TutorialMessageNode* TutorialMessageNode::GetQueueHead()
{
    return s_shared.m_head;
}

float TutorialMessageNode::GetBandPhase(int band)
{
    return band >= 0 && band < 3 ? s_shared.m_phases[band] : 0.0f;
}

static const StaticRegistration s_registration{
    [] { RegisterNodeClass<TutorialMessageNode, EObjectPool_MissionNodesB>(); }};
