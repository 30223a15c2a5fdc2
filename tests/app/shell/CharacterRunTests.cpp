// The demo game run with the scripted keyboard of the null backend, through the characters: the
// player's character sits at the wheel of the player's car (the player's list, seated, the car's
// occupant at the wheel) and drives it with the Up key as before; two people of the era's second
// type stand where free roam put them on the kerb; and every drawn frame has one skinned request of
// each character's model (3072 + its type) with the skeleton's 22 matrices.
#include "characters/Character.h"
#include "characters/CharacterManager.h"
#include "characters/animation/CharacterModelRoster.h"
#include "control/player/HumanPlayer.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/app/views/RendererService.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "control/camera/modes/MainCamera.h"
#include "core/time/EventDispatcher.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/KerbPeople.h"
#include "tests/support/app/PlaySessionScript.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/system/VehicleSystem.h"
#include "tests/support/characters/IdleCharacter.h"
#include "vehicle_use/VehicleEntryChoice.h"
#include "vehicle_use/VehicleSeats.h"
#include "world/GameWorld.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kPeopleSecondsPerFrame = 1.0 / 60.0;
constexpr uint8_t kUpKeyOfPeople = 200;
constexpr int32_t kPeopleSettleSteps = 240;
constexpr int32_t kWatchSteps = 240;
constexpr int32_t kPeopleDriveSteps = 360;
constexpr uint32_t kSkeletonBones = 22;
constexpr int32_t kAfterReleaseSteps = 30;

struct PeopleSeen
{
    bool m_done = false;
    int32_t m_start = -1;
    // The player at the wheel.
    int32_t m_playerList = -1;
    int32_t m_playerState = -1;
    int32_t m_playerType = -1;
    int32_t m_rosterPlayerType = -2;
    bool m_occupantAtWheel = false;
    int32_t m_seatType = -3;
    // The people at the kerb.
    /// Scripted characters found at the two places, each nearest its own.
    int32_t m_peopleFound = 0;
    int32_t m_peopleTypes[KerbPeople::kCount] = {-1, -1};
    int32_t m_peopleStates[KerbPeople::kCount] = {-1, -1};
    float m_peopleOffPlace[KerbPeople::kCount] = {1e9f, 1e9f};
    int32_t m_expectedPeopleType = -2;
    // Drawing: frames and each character's submissions over the watch.
    uint32_t m_frames = 0;
    uint32_t m_submissions[3] = {};
    uint32_t m_handles[3] = {};
    uint32_t m_bones[3] = {};
    int32_t m_types[3] = {};
    // The drive.
    Vector4 m_carBefore{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_carAfter{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_driverAfter{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_driverVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_carVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    /// The driver's place in the car's frame: across (+x the wheel's side), up, along.
    Vector4 m_seatInCar{0.0f, 0.0f, 0.0f, 0.0f};
    /// Through the drive: the farthest the player stood from the car's seat point when it moved, the
    /// steps it moved in, and the steps not in ride mode 1.
    float m_farthestFromSeat = -1.0f;
    int32_t m_driveSteps = 0;
    int32_t m_rideModeSteps = 0;
    Vector4 m_lastDriver{0.0f, 0.0f, 0.0f, 1.0f};
    /// Through the drive: the farthest any of the player's axes lay from the car's.
    float m_farthestAxis = -1.0f;
    // The entry choice beside the standing car: by the +x side, the -x side, in front.
    VehicleEntryChoice m_entries[3];
    bool m_entriesAreTheCar[3] = {};
    // After the car is released with the player in it.
    bool m_released = false;
    int32_t m_stateAfterRelease = -1;
    bool m_vehicleAfterRelease = true;
    Vector4 m_driverAfterRelease{0.0f, 0.0f, 0.0f, 1.0f};
    const PositionedObject* m_cameraTarget = nullptr;
    int32_t m_cameraMode = -1;
    bool m_listenerAfterRelease = false;
};

PeopleSeen s_people;

CharacterInterface* PlayerCharacter()
{
    GameWorld* const world = GameWorld::Get();
    auto* const player = world != nullptr ? dynamic_cast<HumanPlayer*>(world->GetPlayer(0)) : nullptr;
    return player != nullptr ? player->GetCharacter() : nullptr;
}

uint32_t FramesSoFar()
{
    const auto* const renderer = GetService<RendererService>(EService_RendererService);
    return renderer != nullptr ? renderer->GetFrameCounter() : 0;
}

/// The three characters in a fixed order: the player, then the two people on the kerb.
Character* WatchedCharacter(const CharacterManager& manager, int32_t i)
{
    if (i == 0)
        return manager.GetList(0).m_count > 0 ? manager.GetList(0).m_characters[0] : nullptr;
    return KerbPeople::Person(manager, size_t(i - 1));
}

class PeopleScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        SessionController* const session = PlaySession();
        CharacterInterface* const player = PlayerCharacter();
        CharacterManager* const manager = CharacterManager::Get();
        if (session == nullptr || player == nullptr || manager == nullptr || s_people.m_done)
            return;
        const int32_t steps = session->GetWorldSteps();
        if (s_people.m_start < 0)
            s_people.m_start = steps;
        const int32_t in = steps - s_people.m_start;
        VehicleBody* const car = player->GetCurrentVehicle();
        if (in == kPeopleSettleSteps)
            StartTheWatch(*manager);
        else if (in == kPeopleSettleSteps + kWatchSteps)
        {
            EndTheWatch(*manager);
            NoteThePlayer(*player, car);
            NoteThePeople(*manager);
            if (car != nullptr)
                FindTheEntries(*car);
            QueueScriptedKey(kUpKeyOfPeople, true);
        }
        else if (in > kPeopleSettleSteps + kWatchSteps && in < kPeopleSettleSteps + kWatchSteps + kPeopleDriveSteps &&
                 car != nullptr)
            RideWithTheCar(*player, *car);
        else if (in == kPeopleSettleSteps + kWatchSteps + kPeopleDriveSteps)
            StopAndRelease(*player, car);
        else if (in == kPeopleSettleSteps + kWatchSteps + kPeopleDriveSteps + kAfterReleaseSteps)
            LookAfterTheRelease(*player);
    }

private:
    /// The frames drawn and each character's model submissions as the watch starts.
    static void StartTheWatch(const CharacterManager& manager)
    {
        s_people.m_frames = FramesSoFar();
        for (int32_t i = 0; i < 3; ++i)
            if (Character* watched = WatchedCharacter(manager, i))
                s_people.m_submissions[i] = watched->GetModelState()->GetSubmissionCount();
    }

    /// The frames drawn over the watch and what each character's model submitted meanwhile.
    static void EndTheWatch(const CharacterManager& manager)
    {
        s_people.m_frames = FramesSoFar() - s_people.m_frames;
        for (int32_t i = 0; i < 3; ++i)
        {
            Character* const watched = WatchedCharacter(manager, i);
            if (watched == nullptr)
                continue;
            const CharacterModelState& model = *watched->GetModelState();
            s_people.m_submissions[i] = model.GetSubmissionCount() - s_people.m_submissions[i];
            s_people.m_handles[i] = model.GetLastSubmittedHandle();
            s_people.m_bones[i] = model.GetLastSubmittedBones();
            s_people.m_types[i] = watched->GetCharacterType();
        }
    }

    static void NoteThePlayer(const CharacterInterface& player, const VehicleBody* car)
    {
        s_people.m_playerList = player.GetList();
        s_people.m_playerState = player.GetState();
        s_people.m_playerType = player.GetCharacterType();
        s_people.m_rosterPlayerType = CharacterModelRoster::Get()->GetPlayerCharacterType();
        s_people.m_occupantAtWheel = car != nullptr && car->GetOccupantAtWheel() == &player;
        s_people.m_seatType = player.GetSeatType();
        s_people.m_expectedPeopleType = KerbPeople::PersonType();
    }

    static void NoteThePeople(const CharacterManager& manager)
    {
        for (size_t n = 0; n < KerbPeople::kCount; ++n)
        {
            const Character* const found = KerbPeople::Person(manager, n);
            if (found == nullptr)
                continue;
            s_people.m_peopleFound += found != KerbPeople::Person(manager, 1 - n) ? 1 : 0;
            const Character& person = *found;
            s_people.m_peopleTypes[n] = person.GetCharacterType();
            s_people.m_peopleStates[n] = person.GetState();
            Vector4 position;
            person.GetPosition(position);
            const Vector4 place = KerbPeople::Place(n);
            s_people.m_peopleOffPlace[n] = std::hypot(position.x - place.x, position.z - place.z);
        }
    }

    static void FindTheEntries(VehicleBody& car)
    {
        car.GetPosition(s_people.m_carBefore);
        // The car's places in its own frame: beside the +x door, beside the -x door, ahead.
        Matrix44 frame;
        car.GetMatrix(frame);
        const Vector4 places[3] = {{1.9f, 0.0f, 0.2f, 1.0f}, {-1.9f, 0.0f, 0.2f, 1.0f}, {0.0f, 0.0f, 3.2f, 1.0f}};
        for (int32_t i = 0; i < 3; ++i)
        {
            const PlacedIdleCharacter someone(frame.TransformPoint(places[i]));
            s_people.m_entries[i] = FindVehicleToEnter(&someone, false, true, true, true);
            s_people.m_entriesAreTheCar[i] = s_people.m_entries[i].m_vehicle == &car;
        }
    }

    /// The player rides with the car: each step the characters update in (they move at their own
    /// phase of the world steps), its place is the car's seat point.
    static void RideWithTheCar(const CharacterInterface& player, VehicleBody& car)
    {
        Matrix44 frame;
        car.GetMatrix(frame);
        Vector4 at;
        player.GetPosition(at);
        if (at.Subtract(s_people.m_lastDriver).Length3() > 0.0f)
        {
            const Vector4 seat = frame.TransformPoint(GetSeatOffset(0, &car));
            s_people.m_farthestFromSeat = std::max(s_people.m_farthestFromSeat, at.Subtract(seat).Length3());
            Matrix44 own;
            player.GetMatrix(own);
            for (int r = 0; r < 3; ++r)
                s_people.m_farthestAxis =
                    std::max(s_people.m_farthestAxis, own.m_rows[r].Subtract(frame.m_rows[r]).Length3());
            ++s_people.m_driveSteps;
        }
        s_people.m_lastDriver = at;
        const auto* const seated = dynamic_cast<const Character*>(&player);
        s_people.m_rideModeSteps += seated != nullptr && seated->GetRideMode() == ERideMode_Car ? 0 : 1;
    }

    /// Up let go; where the driver sits in the car; the car goes back to the vehicle system while the
    /// player sits in it.
    static void StopAndRelease(const CharacterInterface& player, VehicleBody* car)
    {
        QueueScriptedKey(kUpKeyOfPeople, false);
        player.GetPosition(s_people.m_driverAfter);
        player.GetVelocity(s_people.m_driverVelocity);
        if (car != nullptr)
        {
            car->GetPosition(s_people.m_carAfter);
            car->GetVelocity(s_people.m_carVelocity);
            Matrix44 frame;
            car->GetMatrix(frame);
            const Vector4 offset = s_people.m_driverAfter.Subtract(frame.m_rows[3]);
            s_people.m_seatInCar =
                Vector4{offset.Dot3(frame.m_rows[0]), offset.Dot3(frame.m_rows[1]), offset.Dot3(frame.m_rows[2]), 0.0f};
        }
        if (car != nullptr)
            if (VehicleSystem* const vehicles = VehicleSystem::Get())
            {
                VehicleBody* released = car;
                vehicles->Release(released);
                s_people.m_released = released == nullptr;
            }
    }

    static void LookAfterTheRelease(const CharacterInterface& player)
    {
        s_people.m_stateAfterRelease = player.GetState();
        s_people.m_vehicleAfterRelease = player.GetCurrentVehicle() != nullptr;
        player.GetPosition(s_people.m_driverAfterRelease);
        if (const MainCamera* const camera = GetMainCamera())
        {
            s_people.m_cameraTarget = camera->GetTarget();
            s_people.m_cameraMode = camera->GetModeType();
            Matrix44 matrix;
            Vector4 velocity;
            bool follows = true;
            s_people.m_listenerAfterRelease = camera->GetListener(matrix, velocity, follows) && !follows;
        }
        s_people.m_done = true;
        GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
    }
};
} // namespace

TEST(CharacterRun, ThePlayerSitsAtTheWheelAndDrivesWhileTwoPeopleStandAtTheKerb)
{
    s_people = PeopleSeen{};
    LevelData::Get().Reset();
    RunGameOverDemoTree(FrameClockedParts(kPeopleSecondsPerFrame), "2400",
                        [] { RegisterService(&CreateOnHeap<PeopleScript, CountdownTimer>, EService_CountdownTimer); });
    LevelData::Get().Reset();
    ASSERT_TRUE(s_people.m_done) << "the script ran to its end";

    // The player: the player's list, seated at the wheel of the car, of the roster's player type.
    EXPECT_EQ(s_people.m_playerList, 0);
    EXPECT_EQ(s_people.m_playerState, ECharacterState_Seated);
    EXPECT_EQ(s_people.m_playerType, s_people.m_rosterPlayerType);
    EXPECT_TRUE(s_people.m_occupantAtWheel) << "the car's occupant at the wheel is the player's character";
    EXPECT_EQ(s_people.m_seatType, 0);

    // The two people stand on foot where free roam put them.
    ASSERT_EQ(s_people.m_peopleFound, 2) << "two scripted characters, one at each place";
    for (size_t n = 0; n < KerbPeople::kCount; ++n)
    {
        EXPECT_EQ(s_people.m_peopleTypes[n], s_people.m_expectedPeopleType) << "person " << n;
        EXPECT_EQ(s_people.m_peopleStates[n], ECharacterState_OnFoot) << "person " << n;
        EXPECT_LT(s_people.m_peopleOffPlace[n], 0.01f) << "person " << n << " stands at the place";
    }

    // Every frame drew each of the three with one skinned request of its model and 22 matrices.
    ASSERT_GT(s_people.m_frames, 0u);
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(s_people.m_submissions[i], s_people.m_frames) << "character " << i;
        EXPECT_EQ(s_people.m_handles[i] >> 16, uint32_t(3072 + s_people.m_types[i])) << "character " << i;
        EXPECT_EQ(s_people.m_bones[i], kSkeletonBones) << "character " << i;
    }

    // Beside the standing car the entry choice offers it: the wheel's seat on its +x side, the
    // passenger's on -x, and nothing in front of it.
    EXPECT_TRUE(s_people.m_entriesAreTheCar[0]);
    EXPECT_EQ(s_people.m_entries[0].m_seatType, 0);
    EXPECT_TRUE(s_people.m_entriesAreTheCar[1]);
    EXPECT_EQ(s_people.m_entries[1].m_seatType, 1);
    EXPECT_EQ(s_people.m_entries[2].m_vehicle, nullptr);

    // Through the drive the player stays on the car's seat point, riding in ride mode 1.
    EXPECT_GT(s_people.m_driveSteps, kPeopleDriveSteps / 8) << "the player moved with the car";
    EXPECT_LT(s_people.m_farthestFromSeat, 0.001f);
    EXPECT_GE(s_people.m_farthestAxis, 0.0f);
    EXPECT_LT(s_people.m_farthestAxis, 0.001f) << "the player's axes are the car's";
    EXPECT_EQ(s_people.m_rideModeSteps, 0) << "steps out of ride mode 1";

    // Up drives the car as before, with the player in it.
    const Vector4 moved = s_people.m_carAfter.Subtract(s_people.m_carBefore);
    EXPECT_GT(std::hypot(moved.x, moved.z), 5.0f) << "the car drove off";
    const Vector4 driverOff = s_people.m_driverAfter.Subtract(s_people.m_carAfter);
    EXPECT_LT(std::hypot(driverOff.x, driverOff.z), 2.0f) << "the driver went with it";
    EXPECT_NEAR(s_people.m_seatInCar.x, 0.4f, 0.05f) << "at the wheel's seat point";
    // The character steps at 30 Hz: it lags its car by at most four world steps along the way.
    EXPECT_NEAR(s_people.m_seatInCar.z, -0.1f, s_people.m_carVelocity.Length3() * 4.0f / 120.0f + 0.05f);
    EXPECT_GT(s_people.m_carVelocity.Length3(), 1.0f);
    EXPECT_FLOAT_EQ(s_people.m_driverVelocity.x, s_people.m_carVelocity.x) << "a seated character moves as its car";
    EXPECT_FLOAT_EQ(s_people.m_driverVelocity.z, s_people.m_carVelocity.z);

    // Releasing the car leaves the player on foot where it sat, and the camera follows the player
    // on foot instead of the freed car.
    EXPECT_TRUE(s_people.m_released);
    EXPECT_EQ(s_people.m_stateAfterRelease, ECharacterState_OnFoot);
    EXPECT_FALSE(s_people.m_vehicleAfterRelease);
    const Vector4 fromSeat = s_people.m_driverAfterRelease.Subtract(s_people.m_driverAfter);
    EXPECT_LT(std::hypot(fromSeat.x, fromSeat.z), 0.5f) << "on foot where it was";
    EXPECT_EQ(s_people.m_cameraTarget, nullptr);
    EXPECT_EQ(s_people.m_cameraMode, ECameraModeType_OnFoot);
    EXPECT_TRUE(s_people.m_listenerAfterRelease) << "the listener follows no vehicle";
}
