#pragma once

// The chase run's figures, what it sees, and the helpers its script reads the game through.
#include "ai/pursuit/police/PoliceResponseService.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/app/flow/CompositeGameState.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/app/flow/FilmNames.h"
#include "core/app/views/RenderManager.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "game/codec/ProfileLayout.h"
#include "game/session/DemoVehicles.h"
#include "missions/actors/CharacterActor.h"
#include "missions/actors/CharacterInstance.h"
#include "missions/actors/VehicleInstance.h"
#include "missions/files/MissionInstance.h"
#include "missions/graph/MissionNodeList.h"
#include "game/flow/ExtrasMoviePlayer.h"
#include "game/flow/FmvPlaybackState.h"
#include "missions/nodes/presentation/FilmAndMusicNodes.h"
#include "missions/nodes/vehicles/AiGotoNode.h"
#include "physics/world/PhysicsBody.h"
#include "platform/ffmpeg/FfmpegVideoSystem.h"
#include "render/services/VisualEffectSeams.h"
#include "tests/support/BitHash.h"
#include "tests/support/app/ChaseMissionActors.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlayerCar.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/PoliceRunAccess.h"
#include "tests/support/app/ProgressSave.h"
#include "tests/support/app/SteerOnKeys.h"
#include "tools/content/ProfileFileWriter.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "world/seams/MissionProgressTree.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/SimulationSeams.h"
#include "world/static/GroundBsp.h"
#include "tools/content/DemoFilmData.h"
#include "tools/content/DemoMissionData.h"
#include "missions/progress/MissionProgressTreeService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace chase_start_run
{
constexpr double kSecondsPerFrame = 1.0 / 60.0;
constexpr const char* kFrameLimit = "30000";
constexpr int32_t kStepsPerSecond = 120;
constexpr int32_t kChase = DemoMissionData::kChaseId;
constexpr int32_t kStatusAvailable = 1;
constexpr int32_t kStatusCompleted = 3;
constexpr int32_t kStatusRunning = MissionProgressTreeService::EStatus_InProgress;
constexpr const char* kSaveName = "chase";
/// The way to the chase's marker: from the start (facing west) out of the south road north-west,
/// wide of the start's vehicles, then north across the city to a stand short of the north road's
/// inner kerb, clear of its lamp posts; there the player gives way until the road near it is clear
/// of moving traffic, then turns onto it, steering at its westbound lane a look-ahead west of the
/// car, up to the marker (m).
constexpr float kLeaveX = -12.0f;
constexpr float kLeaveZ = -418.0f;
constexpr float kLeft = 4.0f;
constexpr float kGiveWayX = 0.0f;
constexpr float kGiveWayZ = 404.0f;
constexpr float kRoadLookAhead = 10.0f;
constexpr float kMarkerX = -30.0f;
constexpr float kMarkerZ = 424.0f;
/// The player keeps to the westbound lane along the road and stands in it at the marker, clear of
/// the eastbound lanes the fleeing car sets off in (m north of the centre line).
constexpr float kWestboundLane = 3.0f;
/// Where the fleeing car stands, facing east, in the inner eastbound lane.
constexpr float kCarX = -60.0f;
constexpr float kCarZ = 422.5f;
/// The car comes this near each of its points in turn (its go-to's trigger radius, m).
constexpr float kPointReached = 15.0f;
constexpr size_t kPointCount = 4;
/// A waypoint within this is reached (m).
constexpr float kReached = 6.0f;
/// The drive keeps below the first speed, out of the start, onto the road and to the marker below
/// the second, from the last figure before the stand (m/s, m/s, m); the car is braked to a stand
/// this far from the marker (m), inside the start's 6 m.
constexpr float kDriveSpeed = 22.0f;
constexpr float kArriveSpeed = 8.0f;
constexpr float kSlowFrom = 40.0f;
constexpr float kStopShort = 3.0f;
/// Giving way: the road is clear when no vehicle but the fleeing car moves faster than the first
/// figure within the second of the place the player turns in at, on the road (within the third of
/// its centre line) (m/s, m, m).
constexpr float kMovingSpeed = 1.0f;
constexpr float kClearReach = 60.0f;
constexpr float kRoadBand = 9.0f;
constexpr float kStandingSpeed = 0.3f;
constexpr int32_t kSettleSteps = 120;
/// The mission's first nodes run within this after it starts.
constexpr int32_t kBeginSteps = kStepsPerSecond;
constexpr int32_t kDriveLimit = 70 * kStepsPerSecond;
constexpr double kDusk = 19.5 * 3600.0;
/// The fleeing car's drive hashed from the chase's start.
constexpr int32_t kHashedSteps = 2400;
/// Following while the drive is hashed: the player keeps on the car's track, this far behind it at
/// most this fast, slower where the track turns (m, m/s).
constexpr int32_t kTrackEvery = 12;
constexpr float kFollowGap = 14.0f;
constexpr float kFollowSpeed = 20.0f;
constexpr float kTurnSpeed = 9.0f;
constexpr float kTurnAngle = 0.35f;
/// Following round the ring: aiming at the point of the car's track this far ahead of the player
/// and this much more per m/s of its speed (m, s); at the car's speed with the wanted gap to it,
/// closing at this rate on the gap over that (m, 1/s), slower in turns, never faster than the top
/// speed (m/s), and braking to a stand nearer than the last figure (m).
constexpr float kLookAhead = 8.0f;
constexpr float kLookAheadTime = 0.6f;
constexpr float kWantedGap = 25.0f;
constexpr float kCloseRate = 0.4f;
constexpr float kChaseTopSpeed = 32.0f;
constexpr float kTooNear = 12.0f;
/// From the car's first point on, the player keeps it within this (m).
constexpr float kKeptWithin = 60.0f;
/// The player is looked for among so many of the track's first points.
constexpr size_t kTrackWindow = 400;
constexpr int32_t kRingLimit = 400 * kStepsPerSecond;
/// Stretches of the ring where the follower keeps to one lane: past the start's vehicles, which
/// stand in a row on the inner side of the south road, and past the garages' doors, which start
/// the vehicle editor when the player comes within 6 m of them. Each lies along x (or z) from one
/// figure to the next, its lane at the third figure across; aims within the last figure of the
/// road's centre line there move into the lane (m).
struct KeptLane
{
    bool m_alongX;
    float m_from;
    float m_to;
    float m_lane;
};
constexpr float kRingSide = 424.0f;
constexpr float kLaneOffset = 3.0f;
constexpr float kLaneReach = 40.0f;
constexpr float kDoorMargin = 15.0f;
constexpr float kStartRowMargin = 10.0f;
/// The garages' doors: on the north road's outer side, the west road's and the east road's inner
/// sides.
constexpr float kNorthDoorX = 200.0f;
constexpr float kWestDoorZ = 120.0f;
constexpr float kEastDoorZ = 200.0f;
/// Stuck against something (up held, making good less than this speed over so many steps), the car
/// backs off for the next steps.
constexpr float kStuckSpeed = 0.5f;
constexpr int32_t kStuckSteps = 2 * kStepsPerSecond;
constexpr int32_t kBackSteps = 3 * kStepsPerSecond / 2;
/// The turn about at the marker: slowly (braking when faster than the figure by the next), until
/// the car's nose points this much east.
constexpr float kTurnAboutSpeed = 5.0f;
constexpr float kTurnAboutBrake = 1.0f;
constexpr float kTurnedAbout = 0.8f;
/// Ramming from behind: from within the first figure, closing in this much faster than the car;
/// after each ram that counts backing off, this much slower than the car, to the last figure (m,
/// m/s, m/s, m).
constexpr float kRamFrom = 30.0f;
constexpr float kRamCloseIn = 7.0f;
/// A ram comes from behind: the two headings' cosine at least this.
constexpr float kSameHeading = 0.8f;
constexpr float kBackOffSlower = 4.0f;
constexpr float kBackOffGap = 18.0f;
/// Nearer than this to a car slower than kBackOffSlower after a ram, the player backs away (m).
constexpr float kBackAwayGap = 10.0f;
constexpr int32_t kRamLimit = 60 * kStepsPerSecond;
constexpr int32_t kCompleteSteps = kStepsPerSecond;
/// The run draws this many frames a second: it reads none.
constexpr float kDrawnFramesPerSecond = 5.0f;
constexpr int32_t kTraceEvery = 5 * kStepsPerSecond;
/// While a film plays (its ticks come at the world's rate, kStepsPerSecond) Space is pressed and
/// let go every so many ticks: at once for the chase's film, which Space ends before its last frame;
/// for the objectives film (3 s) only a second after its end, while it holds its last frame, and it
/// goes within the last figure.
constexpr int32_t kSpaceTicks = 4;
constexpr int32_t kChaseFilmLastFrame = int32_t(DemoFilmData::kChaseMission.m_frames) - 1;
constexpr int32_t kHeldWatchTicks = 4 * kStepsPerSecond;
constexpr int32_t kHeldFilmTicks = 5 * kStepsPerSecond;

enum EPhase
{
    EPhase_Settle,
    EPhase_ToMarker,
    EPhase_Begin,
    EPhase_Ring,
    EPhase_Ram,
    EPhase_BackOff,
    EPhase_Complete,
    EPhase_Done,
};

struct ChaseStartSeen
{
    EPhase m_phase = EPhase_Settle;
    int32_t m_phaseStart = 0;
    // The last film finished as the run ends.
    std::string m_finishedFilm;
    // The films the video state played as the chase opened, in turn, and the ticks each showed;
    // the world step the world stood at meanwhile, and the one on which the film node went on.
    std::vector<std::string> m_filmsPlayed;
    std::vector<int32_t> m_filmTicks;
    std::string m_filmRefusal;
    int32_t m_chaseFilmFrame = -1;
    int32_t m_filmWorldStep = -1;
    int32_t m_filmNodeDoneStep = -1;
    int32_t m_failedPhase = -1;
    /// Where the player's car was, and the chase's status, when the script gave up.
    Vector4 m_lastAt{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_lastStatus = -1;
    // The fleeing car coming into the world on the way to the marker.
    int32_t m_carMadeStep = -1;
    int32_t m_actorMadeStep = -1;
    bool m_groundUnderCarAtMade = false;
    bool m_driverAtWheel = false;
    Vector4 m_carAt{0.0f, 0.0f, 0.0f, 1.0f};
    float m_carForwardX = 0.0f;
    bool m_carHazard = false;
    bool m_driverHazard = false;
    /// Until the chase starts: how far it strayed from its place, and its lowest height.
    float m_farthestFromPlace = 0.0f;
    float m_lowest = 1000.0f;
    int32_t m_firstGoStepBeforeStart = -1;
    // A second into the chase.
    int32_t m_status = -1;
    double m_seconds = -1.0;
    int32_t m_maxVehicles = -1;
    int32_t m_rams = -1;
    bool m_fleeingCarThere = false;
    // Round the ring.
    int32_t m_hashedSteps = 0;
    BitHash m_hash;
    Vector4 m_hashFirst{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_hashLast{0.0f, 0.0f, 0.0f, 1.0f};
    std::vector<int32_t> m_pointSteps;
    std::vector<int32_t> m_goOrder;
    float m_carLowest = 1000.0f;
    /// The farthest the player fell behind the car from its first point on.
    float m_widestGap = 0.0f;
    /// Every few seconds of the chase: the step, both cars' places and speeds, the chase's status
    /// and its go-to, for the message when the chase goes wrong.
    std::string m_trace;
    // The rams.
    std::vector<int32_t> m_ramCounts;
    float m_mostFelony = 0.0f;
    int32_t m_mostPoliceCars = -1;
    // A second after the end.
    int32_t m_statusAfter = -1;
    int32_t m_maxVehiclesAfter = -1;
    float m_factorAfter = -1.0f;
};
inline ChaseStartSeen s_chaseStart;

inline int32_t Status(int32_t missionId)
{
    const MissionProgressTree* const tree = MissionProgressTree::Get();
    return tree != nullptr ? tree->GetMissionStatus(missionId) : -1;
}

inline MissionInstance* ChaseMission()
{
    auto* const missions = GetService<MissionSystem>(EWorldService_MissionSystem);
    return missions != nullptr ? missions->FindActiveMission(kChase) : nullptr;
}

/// The chase's ram counter (its first), or -1 while the chase does not run.
inline int32_t RamCounter()
{
    MissionInstance* const mission = ChaseMission();
    return mission != nullptr ? mission->Counters().GetCounter(0).GetValue() : -1;
}

inline double HourSeconds()
{
    const TimeOfDay* const time = GetService<TimeOfDay>(EWorldService_TimeOfDay);
    return time != nullptr ? time->GetTimeSeconds() : -1.0;
}

/// The car's speed along its nose (m/s), negative while it backs.
inline float ForwardSpeed(const VehicleBody& car)
{
    const PhysicsBody* const body = car.GetPhysicsBody();
    if (body == nullptr)
        return 0.0f;
    Matrix44 matrix;
    car.GetMatrix(matrix);
    const Vector4 velocity = body->GetLinearVelocity();
    return velocity.x * matrix.m_rows[2].x + velocity.z * matrix.m_rows[2].z;
}

inline float PlanarDistance(const Vector4& a, float x, float z)
{
    return std::hypot(a.x - x, a.z - z);
}

/// The turn from the car's heading to (x, z), radians.
inline float TurnTowards(const VehicleBody& car, float x, float z)
{
    Matrix44 matrix;
    car.GetMatrix(matrix);
    const Vector4& forward = matrix.m_rows[2];
    const float dx = x - matrix.m_rows[3].x;
    const float dz = z - matrix.m_rows[3].z;
    return std::atan2(forward.z * dx - forward.x * dz, forward.x * dx + forward.z * dz);
}

/// The hazard roster holds the object as the kind.
inline bool HazardHolds(int32_t kind, const PositionedObject* object)
{
    const auto* const roster = GetService<HazardRegistry>(EWorldService_HazardRegistry);
    if (roster == nullptr || object == nullptr)
        return false;
    const Vector4 at = object->GetPositionValue();
    HazardKindMask kinds{};
    kinds[size_t(kind)] = 1;
    PositionedObject* found[16] = {};
    const int32_t count = roster->GatherNear(at.x, at.y, at.z, 1.0f, 4.0f, 10.0f, kinds, found, 16);
    return std::find(found, found + count, object) != found + count;
}

/// The save: Delivery and the lap race completed, the chase open.
inline void AddChaseSave(MemoryHostFileSystem& files)
{
    std::vector<uint8_t> payload = ProfileFileWriter::ProgressSavePayload({11, 12}, 0);
    uint8_t* const block = payload.data() + SavePayloadLayout::kProgress;
    const uint32_t count = 3;
    const int32_t entry[2] = {kChase, kStatusAvailable};
    std::memcpy(block + ProgressLayout::kProgressEntries + 2 * ProgressLayout::kProgressEntryBytes, entry,
                sizeof entry);
    std::memcpy(block + ProgressLayout::kProgressCount, &count, sizeof count);
    ProfileFileWriter::SealSavePayload(payload);
    const std::u16string wideName(kSaveName, kSaveName + std::strlen(kSaveName));
    ASSERT_TRUE(files.AddFile(ProgressSavePath(kSaveName), ProfileFileWriter::SaveFile(wideName, payload)));
}

/// The chase's fleeing car, its driver and its go-to nodes, as the loaded mission holds them.
struct ChaseActors : ChaseMissionActors
{
    bool Find() { return Collect(ChaseMission()) && m_gotos.size() == 4; }
    /// The go-to that drives the car now (its index in the mission's order), -1 none.
    int32_t RunningGoto() const
    {
        for (size_t i = 0; i < m_gotos.size(); ++i)
            if (m_gotos[i]->IsRegistered())
                return int32_t(i);
        return -1;
    }
};

} // namespace chase_start_run
