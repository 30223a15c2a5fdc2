// The game run over the demo tree on SDL and OpenGL, the other backends null, begun at the title
// and taken into "Now" by the pause menu's "Other era": F gets the player out of the red car and
// W, A, S, D walk it onto Delivery's marker, which starts Delivery and the car's objective; the
// player walks back round to the red car's door, F gets it in, and it drives west along the ring
// road's outer lane on the keys and stops on the handbrake some 115 m from Delivery's car (at 95 m a
// white element further east, where Delivery places its police car, reached the disc's inner part
// in this run's longer start). The round minimap shows the
// car's element behind the player's white arrow, as far down and across the disc as the car lies
// from the player, clear of the arrow, in the objective's colour (yellow) while the arrow stays white.
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "missions/actors/VehicleInstance.h"
#include "missions/nodes/hud/ObjectiveControlNode.h"
#include "tests/support/app/DeliveryStartKeys.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/PictureRunScript.h"
#include "tests/support/app/RequestedMission.h"
#include "tests/support/app/SteerOnKeys.h"
#include "tests/support/app/TitlePictureRun.h"
#include "tests/support/app/TitleStart.h"
#include "tests/support/app/WalkOnKeys.h"
#include "ui/hud/HudElementRecord.h"
#include "ui/hud/HudScreen.h"
#include "ui/hud/MapElementList.h"
#include "ui/hud/OverlayManager.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/seams/MissionProgressTree.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace MinimapObjectivePicture
{
constexpr double kSecondsPerFrame = 1.0 / 60.0;
constexpr const char* kFrameLimit = "12000";
constexpr int32_t kSettleSteps = 60;
constexpr int32_t kPhaseLimit = 2400;
constexpr int32_t kDelivery = DeliveryStartKeys::kDelivery;
/// F's tap at the red car's door, and the steps the player stands at the door before it.
constexpr int32_t kTap = 10;
constexpr int32_t kAtDoorSteps = 30;
/// The outer lane west of the start: clear of Delivery's police car at the inner kerb and of the
/// collectable on the centre line.
constexpr float kLaneZ = -427.0f;
constexpr float kLaneLookAhead = 15.0f;
constexpr float kStopX = -110.0f;
constexpr float kCruiseSpeed = 10.0f;
/// Steps standing before the picture: the map's zoom is back at rest.
constexpr int32_t kStandSteps = 240;
/// The player's arrow's white: every channel above this.
constexpr int kWhiteLevel = 200;
/// How far a channel of an element's pixel may lie from the element's colour (the road's amber lies
/// further from the objective's yellow in red and green).
constexpr int kColourTolerance = 40;
/// Fractions of the disc's height: round its middle the player's arrow, and its inner part, within
/// the ring and the compass's letter.
constexpr float kArrowWindow = 0.12f;
constexpr float kInnerDisc = 0.4f;
/// Metres from Delivery's car within which another element's icon would touch the car's.
constexpr float kNearCar = 40.0f;
/// How far the element's middle may lie from the car's place, a share of its distance.
constexpr float kPlaceTolerance = 0.15f;

struct Seen
{
    enum EPhase
    {
        EPhase_Settle,
        EPhase_ToMarker,
        EPhase_ToCar,
        EPhase_GetIn,
        EPhase_Drive,
        EPhase_Stand,
        EPhase_Done,
    };
    EPhase m_phase = EPhase_Settle;
    int32_t m_phaseStart = 0;
    int32_t m_failedPhase = -1;
    bool m_objectiveStarted = false;
    bool m_pictureTaken = false;
    PresentedFrame m_frame;
    MinimapViewport m_viewport;
    float m_zoom = 0.0f;
    float m_aspect = 1.0f;
    Vector4 m_player{};
    /// The red car's right and forward, level.
    Vector4 m_right{};
    Vector4 m_forward{};
    Vector4 m_car{};
    /// The elements the HUD took for the frame besides the player's: at Delivery's car, and others
    /// near enough to it to show beside its icon.
    int32_t m_carElements = 0;
    int32_t m_otherElements = 0;
    /// The car's element's colour as the HUD took it.
    HudMarkerColour m_carColour;
};
Seen s_seen;
std::unique_ptr<TitleStart> s_start;

class Script final : public PhasedPictureScript<Seen>
{
public:
    Script() : PhasedPictureScript(s_seen, kPhaseLimit, EStepping_EachTick) { StartFromTitle(*s_start); }

private:
    void Step(Seen& run, CharacterInterface& character, int32_t steps, int32_t in) override
    {
        Vector4 at;
        character.GetPosition(at);
        switch (run.m_phase)
        {
        case Seen::EPhase_Settle:
            if (steps < kSettleSteps)
                break;
            m_redCar = character.GetCurrentVehicle();
            if (m_redCar == nullptr)
                return Finish(steps);
            SettleInto(steps, kSettleSteps, Seen::EPhase_ToMarker);
            break;
        case Seen::EPhase_ToMarker:
            // Delivery starts (it is played, so free roam's marker of its start leaves the map) and
            // its start wires the car's objective on.
            if (m_way.Step(character, in) && FindTheObjective())
            {
                run.m_objectiveStarted = true;
                Next(steps, Seen::EPhase_ToCar);
            }
            break;
        case Seen::EPhase_ToCar:
        {
            // Past the red car's rear corner on its wheel side, beside the door, then at the door.
            const Vector4 waypoint = DriverDoorWaypoint(*m_redCar, m_waypoint);
            const bool near = std::hypot(at.x - waypoint.x, at.z - waypoint.z) < (m_waypoint < 2 ? 0.8f : 1.2f);
            if (near && m_waypoint < 2)
                ++m_waypoint;
            WalkTowardOnKeys(m_walk, at, waypoint, !near || m_waypoint < 2);
            m_atDoor = near && m_waypoint == 2 ? m_atDoor + 1 : 0;
            if (m_atDoor >= kAtDoorSteps)
                Next(steps, Seen::EPhase_GetIn);
            break;
        }
        case Seen::EPhase_GetIn:
            HoldScriptedKey(DemoKeys::kF, m_f, in < kTap);
            if (in >= kTap && character.GetState() == ECharacterState_Seated &&
                character.GetCurrentVehicle() == m_redCar)
                Next(steps, Seen::EPhase_Drive);
            break;
        case Seen::EPhase_Drive:
        {
            SteerOnKeysTowards(*m_redCar, at.x - kLaneLookAhead, kLaneZ, m_left, m_right);
            Vector4 velocity;
            m_redCar->GetVelocity(velocity);
            const bool stopping = at.x < kStopX;
            HoldScriptedKey(DemoKeys::kUp, m_up, !stopping && std::hypot(velocity.x, velocity.z) < kCruiseSpeed);
            HoldScriptedKey(DemoKeys::kHandbrake, m_brake, stopping);
            if (stopping && m_redCar->GetSpeed() < 0.1f)
            {
                HoldScriptedKey(DemoKeys::kLeft, m_left, false);
                HoldScriptedKey(DemoKeys::kRight, m_right, false);
                Next(steps, Seen::EPhase_Stand);
            }
            break;
        }
        case Seen::EPhase_Stand:
            if (in >= kStandSteps)
            {
                TakeThePicture(at);
                Finish(steps);
            }
            break;
        case Seen::EPhase_Done:
            break;
        }
    }

    bool FindTheObjective()
    {
        MissionInstance* const mission = LoadedMission(kDelivery);
        if (mission == nullptr || mission->Nodes().GetNodeList() == nullptr)
            return false;
        // The first objective node is the car's.
        if (m_toCar == nullptr)
            m_toCar = FirstMissionNode<ObjectiveControlNode>(kDelivery);
        for (uint32_t i = 0; i < mission->Actors().InstanceCount(); ++i)
        {
            EntityInstance* const instance = mission->Actors().GetInstance(int32_t(i));
            if (instance != nullptr && instance->GetTypeId() == EEntityTypeId_Vehicle)
                m_car = static_cast<VehicleInstance*>(instance);
        }
        return m_toCar != nullptr && m_car != nullptr && m_car->GetVehicle() != nullptr;
    }

    void TakeThePicture(const Vector4& at)
    {
        Seen& run = s_seen;
        auto* const overlays = GetService<OverlayManager>(EService_OverlayManager);
        const HudScreen* const screen = overlays != nullptr ? overlays->GetHudScreen() : nullptr;
        if (screen == nullptr || !ReadShownFrame(run.m_frame))
            return;
        run.m_pictureTaken = true;
        run.m_viewport = screen->GetMapViewport();
        run.m_zoom = screen->GetZoom();
        run.m_aspect = screen->GetAspect();
        run.m_player = at;
        Matrix44 frame;
        m_redCar->GetMatrix(frame);
        run.m_right = frame.m_rows[0];
        run.m_forward = frame.m_rows[2];
        m_car->GetVehicle()->GetPosition(run.m_car);
        HudElementRecord element;
        for (int32_t n = 0; screen->GetElementAt(n, element); ++n)
        {
            if (element.m_kind == EHudElementKind_Player || element.m_kind == EHudElementKind_MapCentre)
                continue;
            const float fromCar = std::hypot(element.m_position.x - run.m_car.x, element.m_position.z - run.m_car.z);
            if (element.m_kind == EHudElementKind_Vehicle && fromCar < 1.0f)
            {
                ++run.m_carElements;
                if (const HudMarkerColour* colour = element.GetColour())
                    run.m_carColour = *colour;
            }
            else if (fromCar < kNearCar)
                ++run.m_otherElements;
        }
    }

    void Release() override
    {
        m_way.Release();
        WalkTowardOnKeys(m_walk, Vector4{}, Vector4{}, false);
        HoldScriptedKey(DemoKeys::kF, m_f, false);
        HoldScriptedKey(DemoKeys::kUp, m_up, false);
        HoldScriptedKey(DemoKeys::kLeft, m_left, false);
        HoldScriptedKey(DemoKeys::kRight, m_right, false);
        HoldScriptedKey(DemoKeys::kHandbrake, m_brake, false);
    }

    DeliveryStartKeys::Way m_way;
    WalkKeys m_walk;
    int32_t m_waypoint = 0;
    int32_t m_atDoor = 0;
    bool m_f = false;
    ObjectiveControlNode* m_toCar = nullptr;
    VehicleInstance* m_car = nullptr;
    VehicleBody* m_redCar = nullptr;
    bool m_up = false;
    bool m_left = false;
    bool m_right = false;
    bool m_brake = false;
};

const uint8_t* Pixel(const PresentedFrame& frame, int32_t x, int32_t y)
{
    return &frame.m_rgba[(size_t(y) * frame.m_width + size_t(x)) * 4];
}
} // namespace MinimapObjectivePicture

TEST(MinimapObjectivePicture, TheCarsElementShowsBehindTheArrowWhereTheCarLiesClearOfIt)
{
    namespace P = MinimapObjectivePicture;
    P::s_seen = P::Seen{};
    P::s_start = std::make_unique<TitleStart>(ETitleEra_Now);
    GlScriptRun settings = TitleGlScriptRun(P::kFrameLimit);
    settings.m_secondsPerFrame = P::kSecondsPerFrame;
    RunGlScript<P::Script>(settings);
    const std::string titleStart = P::s_start->WhereItStands();
    P::s_start.reset();

    const P::Seen& run = P::s_seen;
    ASSERT_EQ(run.m_phase, P::Seen::EPhase_Done) << titleStart;
    EXPECT_EQ(run.m_failedPhase, -1) << "every phase ended in time";
    ASSERT_TRUE(run.m_objectiveStarted) << "Delivery started with its car objective";
    ASSERT_TRUE(run.m_pictureTaken);
    ASSERT_EQ(run.m_carElements, 1) << "the HUD took the car's element";
    // Another element by the car (a mission's start) would show beside its icon.
    ASSERT_EQ(run.m_otherElements, 0) << "no other element by the car";
    const HudMarkerColour& colour = run.m_carColour;
    ASSERT_EQ(colour.m_given, 1) << "the objective gives the element its colour";
    EXPECT_TRUE(colour.m_rgba[0] > 200 && colour.m_rgba[1] > 180 && colour.m_rgba[2] < 60)
        << "yellow: " << int(colour.m_rgba[0]) << " " << int(colour.m_rgba[1]) << " " << int(colour.m_rgba[2]);
    const PresentedFrame& frame = run.m_frame;

    // The disc's middle, where the arrow stands, and the pixels a map unit spans: the map's camera
    // stands the zoom above the map and sees the lens's half-angle up and down the viewport.
    const float width = run.m_viewport.m_width * float(frame.m_width);
    const float height = run.m_viewport.m_height * float(frame.m_height);
    const float centreX = (run.m_viewport.m_left + 0.5f * run.m_viewport.m_width) * float(frame.m_width);
    const float centreY = (run.m_viewport.m_top + 0.5f * run.m_viewport.m_height) * float(frame.m_height);
    ASSERT_GT(width, 40.0f);
    const float pixelsPerMetre =
        0.5f * height / (run.m_zoom * std::tan(0.5f * HudScreen::kFieldOfView)) * MapElementList::kWorldToMap;

    // Where Delivery's car lies from the player, on the map turned with the player's car: ahead is
    // up the disc, and as far to the side as the car lies beside the player's line.
    const float dx = run.m_car.x - run.m_player.x;
    const float dz = run.m_car.z - run.m_player.z;
    const float ahead = dx * run.m_forward.x + dz * run.m_forward.z;
    const float beside = std::fabs(dx * run.m_right.x + dz * run.m_right.z);
    ASSERT_LT(ahead, -60.0f) << "the car lies well behind the player";
    const float expectedDown = -ahead * pixelsPerMetre;
    const float expectedAcross = beside * pixelsPerMetre;

    // The player's arrow is white, the car's element in its colour, on the map's green and the
    // road's amber: the arrow's pixels round the disc's middle, and the element's within the disc's
    // inner part (clear of the ring and of the compass's letter at its edge).
    const auto isWhite = [](const uint8_t* rgba) {
        return rgba[0] > P::kWhiteLevel && rgba[1] > P::kWhiteLevel && rgba[2] > P::kWhiteLevel;
    };
    const auto isElementColour = [&colour](const uint8_t* rgba) {
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(rgba[c]) - int(colour.m_rgba[c])) > P::kColourTolerance)
                return false;
        return true;
    };
    const float arrowWindow = P::kArrowWindow * height;
    const float innerDisc = P::kInnerDisc * height;
    float arrowReach = 0.0f;
    int32_t arrowPixels = 0;
    float sumX = 0.0f;
    float sumY = 0.0f;
    float nearestToArrow = 1.0e9f;
    int32_t elementPixels = 0;
    int32_t colouredInArrow = 0;
    int32_t whiteOffArrow = 0;
    const auto left = int32_t(run.m_viewport.m_left * float(frame.m_width));
    const auto top = int32_t(run.m_viewport.m_top * float(frame.m_height));
    for (int32_t y = std::max(top, 0); y < std::min(top + int32_t(height), int32_t(frame.m_height)); ++y)
        for (int32_t x = std::max(left, 0); x < std::min(left + int32_t(width), int32_t(frame.m_width)); ++x)
        {
            const float fromCentre = std::hypot(float(x) + 0.5f - centreX, float(y) + 0.5f - centreY);
            const uint8_t* const rgba = P::Pixel(frame, x, y);
            if (fromCentre > innerDisc)
                continue;
            const bool white = isWhite(rgba);
            if (fromCentre < arrowWindow)
            {
                if (white)
                {
                    arrowReach = std::max(arrowReach, fromCentre);
                    ++arrowPixels;
                }
                else if (isElementColour(rgba))
                    ++colouredInArrow;
                continue;
            }
            if (white)
                ++whiteOffArrow;
            if (!isElementColour(rgba))
                continue;
            sumX += float(x) + 0.5f;
            sumY += float(y) + 0.5f;
            nearestToArrow = std::min(nearestToArrow, fromCentre);
            ++elementPixels;
        }
    ASSERT_GT(arrowPixels, 4) << "the white arrow at the disc's middle";
    ASSERT_LT(arrowReach, arrowWindow - 2.0f) << "the arrow lies within its window";
    EXPECT_EQ(colouredInArrow, 0) << "the arrow is not drawn in the element's colour";
    EXPECT_EQ(whiteOffArrow, 0) << "no white icon off the arrow: the element shows in its colour";
    ASSERT_GT(elementPixels, 4) << "the car's element on the disc in its colour";
    const float seenAcross = std::fabs(sumX / float(elementPixels) - centreX);
    const float seenDown = sumY / float(elementPixels) - centreY;
    EXPECT_GT(nearestToArrow, arrowReach + 3.0f) << "the element lies clear of the arrow";
    const std::string where = "seen " + std::to_string(seenDown) + " px down and " + std::to_string(seenAcross) +
                              " across; the car lies " + std::to_string(expectedDown) + " down and " +
                              std::to_string(expectedAcross) + " across";
    EXPECT_NEAR(seenDown, expectedDown, P::kPlaceTolerance * expectedDown) << where;
    EXPECT_NEAR(seenAcross, expectedAcross, P::kPlaceTolerance * expectedDown) << where;
}
