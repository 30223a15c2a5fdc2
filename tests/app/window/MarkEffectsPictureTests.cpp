// The game through the real renderer, its camera on the ring road west of the start looking along
// it: a blast set off through the world's weapon fire shows as an explosion effect, orange and
// yellow fireballs at the blast point 20 ticks after it and nothing of it 400 ticks after; a tracer
// added through the effects manager crosses the road as a bright streak, and a target marker on a
// point beside the road shows its yellow brackets.
#include "control/player/HumanPlayer.h"
#include "core/app/seams/WeaponFire.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "effects/marks/BulletTracers.h"
#include "effects/marks/TargetMarkers.h"
#include "render/services/VisualEffectSeams.h"
#include "tests/support/app/RealMissionSystem.h"
#include "tests/support/app/DemoPictureRun.h"
#include "tests/support/app/GamePicture.h"
#include "tools/content/DemoRing.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/SimulationSeams.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
/// The blast on the road west of the start, the marker's point beside it (towards the camera and
/// up), and the tracer's path across the road between them.
const Vector4 kBlast{-40.0f, 0.6f, -DemoRing::kCentreHalfSide, 1.0f};
const Vector4 kMarkerPoint{-33.0f, 3.5f, -DemoRing::kCentreHalfSide + 3.5f, 1.0f};
const Vector4 kTracerFrom{-31.0f, 1.0f, -DemoRing::kCentreHalfSide - 4.0f, 1.0f};
const Vector4 kTracerTo{-31.0f, 1.0f, -DemoRing::kCentreHalfSide + 46.0f, 1.0f};
/// World steps in play before the blast (the marker is added 40 before it, so it is held by then).
constexpr int32_t kBlastTick = 120;
constexpr int32_t kMarkerTick = kBlastTick - 40;
constexpr double kMarksSecondsPerFrame = 1.0 / 60.0;

Matrix44 MarksCameraFrame()
{
    Matrix44 frame;
    frame.MakeLookAt({kBlast.x + 16.0f, 3.0f, kBlast.z, 1.0f}, {kBlast.x, 1.5f, kBlast.z, 1.0f},
                     {0.0f, 1.0f, 0.0f, 0.0f});
    frame.m_rows[3].w = 1.0f;
    return frame;
}

class MarksPictureCamera final : public Camera
{
public:
    Matrix44 GetMatrix() const override { return MarksCameraFrame(); }
};

Camera* CreateMarksPictureCamera()
{
    return new MarksPictureCamera();
}

/// How long after the blast the run ends, and whether the tracer and marker were added.
struct MarksRun
{
    int32_t m_ticksAfterBlast = 0;
    int32_t m_tick = 0;
    bool m_exploded = false;
    bool m_tracerAdded = false;
    bool m_markerAdded = false;
    bool m_quitPosted = false;
    TargetRef m_target;
};
MarksRun s_marksRun;

/// Sets the blast, the marker and the tracer off at their ticks in the world's step (where the
/// missions run) and ends the game once the wanted ticks after the blast have passed.
class MarksMissions final : public RealMissionSystem
{
public:
    void Update() override
    {
        RealMissionSystem::Update();
        MarksRun& run = s_marksRun;
        auto* const effects = GetService<VisualEffectsManager>(EWorldService_VisualEffectsManager);
        auto* const weapons = GetService<WeaponFire>(EWorldService_WeaponFire);
        if (effects == nullptr || weapons == nullptr || run.m_quitPosted)
            return;
        ++run.m_tick;
        if (run.m_tick == kMarkerTick && effects->GetTargetMarkers() != nullptr)
        {
            // The markers are the player's lock-on display, which its commands fade while it holds
            // no target: the scene takes the player's control, as a mission's cut does.
            GameWorld* const world = GameWorld::Get();
            if (auto* player = world != nullptr ? dynamic_cast<HumanPlayer*>(world->GetPlayer(0)) : nullptr)
                player->DisableControl();
            run.m_target.SetPoint(kMarkerPoint);
            run.m_target.m_size = 1.0f;
            effects->GetTargetMarkers()->AddMarker(&run.m_target);
            run.m_markerAdded = true;
        }
        if (run.m_tick == kBlastTick)
        {
            weapons->Explode(kBlast, 1.0f, 5.0f, 0, 1, nullptr);
            run.m_exploded = true;
        }
        // The tracer flies for half a second: it is shot shortly before the picture.
        if (run.m_tick == kBlastTick + run.m_ticksAfterBlast - 6 && effects->GetTracers() != nullptr)
        {
            effects->GetTracers()->Add(kTracerFrom, kTracerTo, true);
            run.m_tracerAdded = true;
        }
        if (run.m_tick == kBlastTick + run.m_ticksAfterBlast)
        {
            if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
                events->Post("quit");
            run.m_quitPosted = true;
        }
    }
};

void RegisterMarksRun()
{
    RegisterService(&CreateOnHeap<MarksMissions, MissionSystem>, EWorldService_MissionSystem);
    SetCameraFactory(&CreateMarksPictureCamera);
}

void RunMarksPicture(int32_t ticksAfterBlast, GamePicture& picture)
{
    s_marksRun = MarksRun{};
    s_marksRun.m_ticksAfterBlast = ticksAfterBlast;
    DemoPictureRun run;
    run.m_frames = "1500";
    run.m_quitsItself = true;
    run.m_secondsPerFrame = kMarksSecondsPerFrame;
    run.m_register = &RegisterMarksRun;
    RunDemoPicture(run, picture);
    ASSERT_TRUE(s_marksRun.m_quitPosted) << "the run ended before the picture's tick: " << s_marksRun.m_tick;
}

/// Counts the pixels within `radius` pixels of a world point's place that the test accepts.
template <typename Accept>
int32_t CountAround(const GamePicture& picture, const Vector4& point, int32_t radius, Accept accept,
                    int32_t* area = nullptr)
{
    int32_t column = 0;
    int32_t row = 0;
    if (!picture.ToPixel(MarksCameraFrame(), point, column, row))
        return -1;
    int32_t count = 0;
    int32_t seen = 0;
    for (int32_t y = row - radius; y <= row + radius; ++y)
        for (int32_t x = column - radius; x <= column + radius; ++x)
        {
            if (x < 0 || y < int32_t(picture.m_viewTop) || x >= int32_t(picture.m_width) ||
                y >= int32_t(picture.m_viewTop + picture.m_viewHeight))
                continue;
            ++seen;
            count += accept(picture.At(x, y)) ? 1 : 0;
        }
    if (area != nullptr)
        *area = seen;
    return count;
}

/// Fire: strong red, less green, little blue (orange to yellow).
bool IsFireColour(const uint8_t* rgba)
{
    return rgba[0] >= 170 && rgba[1] >= 70 && int32_t(rgba[0]) - int32_t(rgba[2]) >= 90 && rgba[1] > rgba[2];
}

bool IsBracketYellow(const uint8_t* rgba)
{
    return rgba[0] >= 150 && rgba[1] >= 150 && int32_t(rgba[1]) - int32_t(rgba[2]) >= 80;
}

bool IsTracerWhite(const uint8_t* rgba)
{
    return rgba[0] >= 220 && rgba[1] >= 210 && rgba[2] >= 180;
}
} // namespace

TEST(MarkEffectsThroughGl, AnExplosionBurnsAtItsBlastAtTickTwentyWithATracerAndABracketAndIsGoneAtFourHundred)
{
    GamePicture early;
    RunMarksPicture(20, early);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(s_marksRun.m_exploded && s_marksRun.m_tracerAdded && s_marksRun.m_markerAdded);
    GamePicture late;
    RunMarksPicture(400, late);
    if (HasFatalFailure())
        return;

    int32_t column = 0;
    int32_t row = 0;
    ASSERT_TRUE(early.ToPixel(MarksCameraFrame(), kBlast, column, row));
    // The fireballs rise over the dark smoke ring at the ground.
    const Vector4 fireball{kBlast.x, kBlast.y + 1.5f, kBlast.z, 1.0f};
    int32_t area = 0;
    const int32_t fireEarly = CountAround(early, fireball, 30, IsFireColour, &area);
    const int32_t fireLate = CountAround(late, fireball, 30, IsFireColour);
    EXPECT_GT(fireEarly * 10, area) << "fire at tick 20: " << fireEarly << " of " << area << "; "
                                    << early.Describe(column, row);
    EXPECT_LE(fireLate * 100, area) << "fire at tick 400: " << fireLate << " of " << area << "; "
                                    << late.Describe(column, row);

    // The marker sits a metre nearer the camera than its point; its brackets ring the centre.
    const Vector4 toCamera = MarksCameraFrame().m_rows[3].Subtract(kMarkerPoint);
    const Vector4 centre = kMarkerPoint.Add3(toCamera.Scale3(1.0f / toCamera.Length3()));
    const Vector4 centrePoint{centre.x, centre.y, centre.z, 1.0f};
    const int32_t yellow = CountAround(early, centrePoint, 24, IsBracketYellow);
    const int32_t yellowLate = CountAround(late, centrePoint, 24, IsBracketYellow);
    EXPECT_GE(yellow, 20) << "bracket pixels";
    EXPECT_GE(yellowLate, 20) << "a held marker stays";

    // The tracer's streak: six ticks after the shot its rear end is 5 m along, its head 10 m on.
    const Vector4 along = kTracerTo.Subtract(kTracerFrom).Scale3(1.0f / 50.0f);
    int32_t white = 0;
    for (float metres = 6.0f; metres <= 14.0f; metres += 1.0f)
    {
        const Vector4 at = kTracerFrom.Add3(along.Scale3(metres));
        white += std::max(0, CountAround(early, Vector4{at.x, at.y, at.z, 1.0f}, 2, IsTracerWhite));
    }
    EXPECT_GE(white, 10) << "the tracer's bright streak";
}
