// The demo game run of the whole chase on the keys, from a save in which Delivery and the lap race
// are completed and the chase is open, as the lap race's completion leaves the profile. The arrows
// drive the red car out of the start wide of free roam's vehicles, across the city to the north side
// of the ring, give way to its traffic and take it west in its westbound lane to the chase's marker,
// 30 m ahead of the fleeing car. On the way the ground of the north
// road streams in and the fleeing car comes into the world at its place, facing east, its driver at
// the wheel (in the world only once the car is), both among the hazards, and it stands there until
// the chase starts. At the marker the chase starts (5) at dusk (19:30), police group 0 may send no
// car, its ram counter reads 0. The car flees round the ring to its four points in turn, the player
// following it on the keys; its drive over its first 2400 steps of the chase hashes to one stored
// value, which every build must reproduce. Back on the north road the player rams it from behind
// three times: each ram counts once, no police car comes as the player's felony rises, and after
// the third the chase is completed and police group 0 has its three cars and factor 2.0 back.
#include "tests/app/shell/ChaseStartRunParts.h"

#include <gtest/gtest.h>

namespace chase_start_run
{
class ChaseStartScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        ChaseStartSeen& run = s_chaseStart;
        SessionController* const session = PlaySession();
        VehicleBody* const own = PlayersCar();
        if (session == nullptr || own == nullptr || run.m_phase == EPhase_Done)
            return;
        const int32_t steps = session->GetWorldSteps();
        // The world stands while a film plays: its ticks are watched before the step's work.
        WatchTheFilms(steps);
        if (steps == m_lastStep)
            return;
        if (m_lastStep < 0)
            if (RenderManager* const drawing = GetService<RenderManager>(EService_RenderManager))
                drawing->SetMaximumRate(kDrawnFramesPerSecond);
        m_lastStep = steps;
        const int32_t in = steps - run.m_phaseStart;
        // The mission's actors and nodes go with it once it is over.
        const bool running = ChaseMission() != nullptr;
        if (!m_found && running)
            m_found = m_actors.Find();
        VehicleBody* const target = m_found && running ? m_actors.m_car->GetVehicle() : nullptr;
        if (run.m_phase >= EPhase_Ring)
        {
            if (target != nullptr && steps % kTrackEvery == 0)
                KeepTheTrack(*target);
            WatchThePolice();
            if (running)
                WatchTheGotos();
            if (steps % kTraceEvery == 0)
                Trace(*own, target, steps);
        }
        switch (run.m_phase)
        {
        case EPhase_Settle:
            if (steps >= kSettleSteps)
                NextScriptPhase(run, steps, EPhase_ToMarker);
            break;
        case EPhase_ToMarker:
            WatchTheCarWait(steps);
            DriveToMarker(*own, m_found ? m_actors.m_car->GetVehicle() : nullptr);
            if (Status(kChase) == kStatusRunning)
            {
                LetGo();
                NextScriptPhase(run, steps, EPhase_Begin);
            }
            else if (in > kDriveLimit)
                GiveUp(run, steps);
            break;
        case EPhase_Begin:
            Begin(run, steps, in, target);
            break;
        case EPhase_Ring:
            Ring(run, steps, in, *own, target);
            break;
        case EPhase_Ram:
        case EPhase_BackOff:
            Ram(*own, target, steps);
            break;
        case EPhase_Complete:
            Complete(run, steps, in);
            break;
        case EPhase_Done:
            break;
        }
    }

private:
    /// The chase's first second: what it starts with, then the roads emptied.
    void Begin(ChaseStartSeen& run, int32_t steps, int32_t in, const VehicleBody* target)
    {
        HashTheDrive(target);
        if (in < kBeginSteps)
            return;
        run.m_status = Status(kChase);
        run.m_seconds = HourSeconds();
        if (const PoliceResponseService* const police = RunningPolice())
            run.m_maxVehicles = int32_t(police->GetGroup(0).GetMaxVehicles());
        run.m_rams = RamCounter();
        run.m_fleeingCarThere = target != nullptr;
        run.m_mostPoliceCars = 0;
        // The chase alone on the roads: a traffic car in the way is not what is measured.
        EmptyTheRoads();
        NextScriptPhase(run, steps, EPhase_Ring);
    }

    /// Round the ring behind the fleeing car, to its four points.
    void Ring(ChaseStartSeen& run, int32_t steps, int32_t in, const VehicleBody& own, const VehicleBody* target)
    {
        HashTheDrive(target);
        if (target == nullptr || Status(kChase) != kStatusRunning)
        {
            GiveUp(run, steps);
            return;
        }
        WatchTheRing(own, *target, steps);
        if (run.m_hashedSteps < kHashedSteps)
            Follow(own, *target);
        else
            Chase(own, *target);
        if (run.m_pointSteps.size() == kPointCount)
            NextScriptPhase(run, steps, EPhase_Ram);
        else if (in > kRingLimit)
            GiveUp(run, steps);
    }

    /// After the third ram: what the chase's end leaves.
    void Complete(ChaseStartSeen& run, int32_t steps, int32_t in)
    {
        if (in < kCompleteSteps)
            return;
        run.m_statusAfter = Status(kChase);
        if (const PoliceResponseService* const police = RunningPolice())
        {
            run.m_maxVehiclesAfter = int32_t(police->GetGroup(0).GetMaxVehicles());
            run.m_factorAfter = police->GetGroup(0).GetAiFactor();
        }
        Finish(steps);
    }

    /// Before the chase: the car comes into the world once its ground is in, with its driver, and
    /// stands at its place.
    void WatchTheCarWait(int32_t steps)
    {
        ChaseStartSeen& run = s_chaseStart;
        if (!m_found)
            return;
        if (run.m_firstGoStepBeforeStart < 0 && Status(kChase) != kStatusRunning && m_actors.RunningGoto() >= 0)
            run.m_firstGoStepBeforeStart = steps;
        VehicleBody* const body = m_actors.m_car->GetVehicle();
        CharacterActor* const actor = m_actors.m_driver->GetActor();
        if (run.m_actorMadeStep < 0 && actor != nullptr && actor->GetLinkedCharacter() != nullptr)
            run.m_actorMadeStep = steps;
        if (body == nullptr)
            return;
        Vector4 at;
        body->GetPosition(at);
        if (run.m_carMadeStep < 0)
        {
            run.m_carMadeStep = steps;
            if (GroundBsp* const ground = GroundBsp::GetMade())
                run.m_groundUnderCarAtMade =
                    ground->GetHeightBelow(Vector4{at.x, at.y + 2.0f, at.z, 1.0f}) > GroundBsp::kNoGround;
        }
        run.m_farthestFromPlace = std::max(run.m_farthestFromPlace, PlanarDistance(at, kCarX, kCarZ));
        run.m_lowest = std::min(run.m_lowest, at.y);
        CharacterInterface* const character = actor != nullptr ? actor->GetCharacter() : nullptr;
        if (run.m_driverAtWheel || character == nullptr || body->GetOccupantAtWheel() != character)
            return;
        run.m_driverAtWheel = true;
        Matrix44 matrix;
        body->GetMatrix(matrix);
        run.m_carAt = matrix.m_rows[3];
        run.m_carForwardX = matrix.m_rows[2].x;
        run.m_carHazard = HazardHolds(EHazardKind_Vehicle, body);
        run.m_driverHazard = HazardHolds(EHazardKind_Character, actor->GetLinkedCharacter());
    }

    /// The fleeing car's pose and speed on each of its first steps of the chase.
    void HashTheDrive(const VehicleBody* target)
    {
        ChaseStartSeen& run = s_chaseStart;
        if (target == nullptr || run.m_hashedSteps >= kHashedSteps)
            return;
        Matrix44 pose;
        target->GetMatrix(pose);
        run.m_hash.Add(pose);
        run.m_hash.Add(target->GetSpeed());
        if (run.m_hashedSteps == 0)
            run.m_hashFirst = pose.m_rows[3];
        run.m_hashLast = pose.m_rows[3];
        ++run.m_hashedSteps;
    }

    /// The car on the ground as it flees, the points it comes to in turn, and how far behind the
    /// player falls once the car has come to its first point.
    void WatchTheRing(const VehicleBody& own, const VehicleBody& target, int32_t steps)
    {
        ChaseStartSeen& run = s_chaseStart;
        Vector4 at;
        target.GetPosition(at);
        run.m_carLowest = std::min(run.m_carLowest, at.y);
        const size_t next = run.m_pointSteps.size();
        if (next < m_actors.m_points.size() &&
            PlanarDistance(at, m_actors.m_points[next].x, m_actors.m_points[next].z) < kPointReached)
            run.m_pointSteps.push_back(steps);
        if (run.m_phase == EPhase_Ring && !run.m_pointSteps.empty())
            run.m_widestGap = std::max(run.m_widestGap, PlanarDistance(own.GetPositionValue(), at.x, at.z));
    }

    /// Drops the points of the car's track that the player has passed (near, or behind its nose).
    void DropPassedTrack(const Vector4& at, const Vector4& forward)
    {
        while (m_track.size() > 1)
        {
            const Vector4& next = m_track.front();
            const float ahead = (next.x - at.x) * forward.x + (next.z - at.z) * forward.z;
            if (PlanarDistance(at, next.x, next.z) >= kReached && ahead > 0.0f)
                break;
            m_track.pop_front();
        }
    }

    /// The car's track for the player to follow.
    void KeepTheTrack(const VehicleBody& target) { m_track.push_back(target.GetPositionValue()); }

    /// Drops the car's track up to its point nearest the player (among its first points, those the
    /// player may be at), whichever way the player faces.
    void DropTrackToPlayer(const Vector4& at)
    {
        size_t nearest = 0;
        float best =
            PlanarDistance(at, m_track.empty() ? at.x : m_track.front().x, m_track.empty() ? at.z : m_track.front().z);
        const size_t window = std::min(m_track.size(), kTrackWindow);
        for (size_t i = 1; i < window; ++i)
        {
            const float distance = PlanarDistance(at, m_track[i].x, m_track[i].z);
            if (distance < best)
            {
                best = distance;
                nearest = i;
            }
        }
        m_track.erase(m_track.begin(), m_track.begin() + std::ptrdiff_t(nearest));
    }

    /// Stuck against something (up held, hardly moving), the car backs off for a while: true while
    /// it does.
    bool BackOffWhenStuck(const Vector4& at)
    {
        if (m_backing > 0)
        {
            --m_backing;
            HoldScriptedKey(DemoKeys::kUp, m_up, false);
            HoldScriptedKey(DemoKeys::kDown, m_down, true);
            HoldScriptedKey(DemoKeys::kLeft, m_left, false);
            HoldScriptedKey(DemoKeys::kRight, m_right, false);
            return true;
        }
        // Against a wall the car rocks to and fro faster than the figure now and then, so it is
        // the way it made good over the steps that counts.
        if (!m_up || m_stuck == 0)
        {
            m_stuck = m_up ? 1 : 0;
            m_stuckFrom = at;
            return false;
        }
        if (++m_stuck <= kStuckSteps)
            return false;
        const float madeGood = PlanarDistance(at, m_stuckFrom.x, m_stuckFrom.z);
        m_stuck = 0;
        if (madeGood >= kStuckSpeed * float(kStuckSteps) / float(kStepsPerSecond))
            return false;
        m_backing = kBackSteps;
        return true;
    }

    /// Keeps on the car's track behind it while its drive is hashed. The player stands at the
    /// marker facing west, the car coming past eastward: first a slow turn about through the north
    /// (off the road, outside the ring) until the car faces east.
    void Follow(const VehicleBody& own, const VehicleBody& target)
    {
        Matrix44 matrix;
        own.GetMatrix(matrix);
        const Vector4 at = matrix.m_rows[3];
        const Vector4 forward = matrix.m_rows[2];
        const float speed = std::fabs(own.GetSpeed());
        if (!m_turned)
        {
            m_turned = forward.x > kTurnedAbout;
            HoldScriptedKey(DemoKeys::kRight, m_right, !m_turned);
            HoldScriptedKey(DemoKeys::kLeft, m_left, false);
            HoldScriptedKey(DemoKeys::kUp, m_up, !m_turned && speed < kTurnAboutSpeed);
            // The player reaches the marker still rolling: coasting through the turn at that speed,
            // the car swings wide off the road.
            HoldScriptedKey(DemoKeys::kDown, m_down,
                            !m_turned && ForwardSpeed(own) > kTurnAboutSpeed + kTurnAboutBrake);
            return;
        }
        DropPassedTrack(at, forward);
        if (BackOffWhenStuck(at))
            return;
        const Vector4 aim = m_track.empty() ? target.GetPositionValue() : m_track.front();
        SteerOnKeysTowards(own, aim.x, aim.z, m_left, m_right);
        const Vector4 car = target.GetPositionValue();
        const float gap = PlanarDistance(at, car.x, car.z);
        float limit = std::fabs(TurnTowards(own, aim.x, aim.z)) > kTurnAngle ? kTurnSpeed : kFollowSpeed;
        if (gap < kFollowGap)
            limit = 0.0f;
        HoldScriptedKey(DemoKeys::kUp, m_up, speed < limit);
        HoldScriptedKey(DemoKeys::kDown, m_down, speed > limit + 3.0f);
    }

    /// Steers at the point of the car's track a look-ahead in front of the player (the car itself
    /// when the track is shorter), in the kept lane where there is one: the point steered at.
    Vector4 SteerOnTrack(const VehicleBody& own, const VehicleBody& target)
    {
        const Vector4 at = own.GetPositionValue();
        DropTrackToPlayer(at);
        const float lookAhead = kLookAhead + kLookAheadTime * std::fabs(own.GetSpeed());
        Vector4 aim = target.GetPositionValue();
        float along = 0.0f;
        Vector4 from = at;
        for (const Vector4& point : m_track)
        {
            along += PlanarDistance(from, point.x, point.z);
            from = point;
            if (along >= lookAhead)
            {
                aim = point;
                break;
            }
        }
        aim = InTheKeptLane(aim, at, lookAhead);
        SteerOnKeysTowards(own, aim.x, aim.z, m_left, m_right);
        return aim;
    }

    /// Round the ring: steers at the point of the car's track a look-ahead in front, and holds the
    /// throttle by the gap to the car, at its speed when the gap is the wanted one, faster when
    /// farther, slower when nearer or in a turn.
    void Chase(const VehicleBody& own, const VehicleBody& target)
    {
        const float speed = std::fabs(own.GetSpeed());
        if (BackOffWhenStuck(own.GetPositionValue()))
            return;
        const Vector4 aim = SteerOnTrack(own, target);
        // Never onto the car: too near, the player brakes to a stand.
        const Vector4 at = own.GetPositionValue();
        const Vector4 car = target.GetPositionValue();
        const float gap = PlanarDistance(at, car.x, car.z);
        float wanted = std::fabs(target.GetSpeed()) + kCloseRate * (gap - kWantedGap);
        wanted = std::clamp(wanted, 0.0f, kChaseTopSpeed);
        if (std::fabs(TurnTowards(own, aim.x, aim.z)) > kTurnAngle)
            wanted = std::min(wanted, kTurnSpeed);
        if (gap < kTooNear)
        {
            HoldScriptedKey(DemoKeys::kUp, m_up, false);
            HoldScriptedKey(DemoKeys::kDown, m_down, ForwardSpeed(own) > kStandingSpeed);
            return;
        }
        HoldScriptedKey(DemoKeys::kUp, m_up, speed < wanted);
        HoldScriptedKey(DemoKeys::kDown, m_down, speed > wanted + 3.0f);
    }

    /// The aim moved into the lane that keeps clear of the start's vehicles and the garages' doors
    /// where it comes near them. Where the car's track leaves the lane at a slant (it swerves round
    /// the start's vehicles), its point nearest the player may lie level with or behind the player,
    /// so along the lane the aim is kept a look-ahead in front of the player, the way the car flees
    /// round the ring (the car itself may be off the road, behind the player's line).
    static Vector4 InTheKeptLane(Vector4 aim, const Vector4& at, float lookAhead)
    {
        const Vector4 start = DemoVehicles::StartPosition();
        const KeptLane lanes[] = {
            {true, start.x + DemoVehicles::kBikeOffsetX - kStartRowMargin,
             start.x + DemoVehicles::kTankOffsetX + kStartRowMargin, start.z - kLaneOffset},
            {true, kNorthDoorX - kDoorMargin, kNorthDoorX + kDoorMargin, kRingSide - kLaneOffset},
            {false, kWestDoorZ - kDoorMargin, kWestDoorZ + kDoorMargin, -kRingSide - kLaneOffset},
            {false, kEastDoorZ - kDoorMargin, kEastDoorZ + kDoorMargin, kRingSide + kLaneOffset},
        };
        for (const KeptLane& lane : lanes)
        {
            float& along = lane.m_alongX ? aim.x : aim.z;
            float& across = lane.m_alongX ? aim.z : aim.x;
            const float centre = lane.m_lane > 0.0f ? kRingSide : -kRingSide;
            if (!(along > lane.m_from && along < lane.m_to && std::fabs(across - centre) < kLaneReach))
                continue;
            across = lane.m_lane;
            const float ownAlong = lane.m_alongX ? at.x : at.z;
            const float ownAcross = lane.m_alongX ? at.z : at.x;
            if (std::fabs(ownAcross - centre) >= kLaneReach)
                continue;
            // The way the car flees round the ring there (east along the north road, south along
            // the east road, west along the south road, north along the west road).
            const float way = (lane.m_alongX == (lane.m_lane > 0.0f)) ? 1.0f : -1.0f;
            along = ownAlong + way * std::max(way * (along - ownAlong), lookAhead);
        }
        return aim;
    }

    /// From behind: close in on the car until the ram counts, then drop back and come again, until
    /// the chase is over.
    void Ram(const VehicleBody& own, const VehicleBody* target, int32_t steps)
    {
        ChaseStartSeen& run = s_chaseStart;
        const int32_t in = steps - run.m_phaseStart;
        const int32_t rams = RamCounter();
        if (Status(kChase) != kStatusRunning)
        {
            if (run.m_ramCounts.empty() || run.m_ramCounts.back() != m_rams)
                run.m_ramCounts.push_back(m_rams);
            LetGo();
            NextScriptPhase(run, steps, EPhase_Complete);
            return;
        }
        if (target == nullptr || ++m_ramSteps > kRamLimit)
        {
            GiveUp(run, steps);
            return;
        }
        const int32_t before = m_rams;
        m_rams = rams;
        const Vector4 car = target->GetPositionValue();
        const float gap = PlanarDistance(own.GetPositionValue(), car.x, car.z);
        const float carSpeed = std::fabs(target->GetSpeed());
        if (run.m_phase == EPhase_Ram)
        {
            if (m_rams > before)
            {
                NextScriptPhase(run, steps, EPhase_BackOff);
                return;
            }
            if (gap > kRamFrom || !BehindTheCar(own, *target))
            {
                // Still catching up, or beside it or across its way: on the car's track.
                Chase(own, *target);
                return;
            }
            SteerOnKeysTowards(own, car.x, car.z, m_left, m_right);
            HoldScriptedKey(DemoKeys::kUp, m_up, std::fabs(own.GetSpeed()) < carSpeed + kRamCloseIn);
            HoldScriptedKey(DemoKeys::kDown, m_down, false);
            return;
        }
        // Backing off: braking below the car's speed (not into reverse) on its track until the gap
        // has opened, then what the counter holds, once the ram is over.
        // A car stopped by the ram may back into the player (another ram): near it the player backs
        // away too.
        SteerOnTrack(own, *target);
        const bool backAway = gap < kBackAwayGap && carSpeed < kBackOffSlower;
        HoldScriptedKey(DemoKeys::kUp, m_up, false);
        HoldScriptedKey(DemoKeys::kDown, m_down,
                        backAway || ForwardSpeed(own) > std::max(carSpeed - kBackOffSlower, 0.0f));
        if (gap >= kBackOffGap && in > kStepsPerSecond)
        {
            run.m_ramCounts.push_back(m_rams);
            NextScriptPhase(run, steps, EPhase_Ram);
        }
    }

    /// The player is behind the car, both going its way: the car lies ahead of the player's nose
    /// and heads as the player does.
    static bool BehindTheCar(const VehicleBody& own, const VehicleBody& target)
    {
        const Vector4 car = target.GetPositionValue();
        if (std::fabs(TurnTowards(own, car.x, car.z)) > kTurnAngle)
            return false;
        Matrix44 mine;
        Matrix44 theirs;
        own.GetMatrix(mine);
        target.GetMatrix(theirs);
        return mine.m_rows[2].x * theirs.m_rows[2].x + mine.m_rows[2].z * theirs.m_rows[2].z > kSameHeading;
    }

    void Trace(const VehicleBody& own, const VehicleBody* target, int32_t steps)
    {
        const Vector4 at = own.GetPositionValue();
        const Vector4 car = target != nullptr ? target->GetPositionValue() : Vector4{};
        char line[200];
        std::snprintf(line, sizeof line,
                      "%d: own (%.0f %.0f) %.1f, car (%.0f %.1f %.0f) %.1f, status %d, go-to %d, rams %d\n", int(steps),
                      at.x, at.z, own.GetSpeed(), car.x, car.y, car.z, target != nullptr ? target->GetSpeed() : 0.0f,
                      int(Status(kChase)), target != nullptr ? int(m_actors.RunningGoto()) : -1, int(RamCounter()));
        s_chaseStart.m_trace += line;
    }

    /// While the video state plays a film: its name and the ticks it showed, Space pressed and let
    /// go every few ticks; once play is back, the world step it came back on (the world stands
    /// while a film plays), and the step the chase's film node went on.
    void WatchTheFilms(int32_t steps)
    {
        ChaseStartSeen& run = s_chaseStart;
        const CompositeGameState* const root = GetCompositeState(EService_RootGameState);
        const auto* const state = dynamic_cast<FmvPlaybackState*>(GetService<GameState>(EService_FmvPlaybackState));
        if (root != nullptr && root->GetCurrentStateId() == EService_FmvPlaybackState && state != nullptr)
        {
            const std::string film = state->GetVideoName();
            if (run.m_filmsPlayed.empty() || run.m_filmsPlayed.back() != film)
            {
                run.m_filmsPlayed.push_back(film);
                run.m_filmTicks.push_back(0);
            }
            const int32_t ticks = ++run.m_filmTicks.back();
            if (const ExtrasMoviePlayer* const movie = state->GetMovie(); movie != nullptr && run.m_filmRefusal.empty())
                run.m_filmRefusal = movie->GetPlayer().GetRefusal();
            // The chase's film is skipped at once; the objectives film after it is watched well past
            // its end, held on its last frame, before Space.
            const int32_t from = run.m_filmTicks.size() > 1 ? kHeldWatchTicks : 0;
            HoldScriptedKey(DemoKeys::kHandbrake, m_space, ticks > from && (ticks / kSpaceTicks) % 2 == 1);
            VideoFrameInfo info;
            if (const ExtrasMoviePlayer* const movie = state->GetMovie();
                movie != nullptr && movie->GetPlayer().GetVideoInfo(info) && run.m_filmsPlayed.size() == 1)
                run.m_chaseFilmFrame = std::max(run.m_chaseFilmFrame, int32_t(info.m_frame));
            run.m_filmWorldStep = steps;
        }
        else if (!run.m_filmsPlayed.empty() && !m_backFromFilm)
        {
            m_backFromFilm = true;
            HoldScriptedKey(DemoKeys::kHandbrake, m_space, false);
        }
        if (m_backFromFilm && run.m_filmNodeDoneStep < 0 && m_filmNode != nullptr && !m_filmNode->IsRegistered() &&
            ChaseMission() != nullptr)
            run.m_filmNodeDoneStep = steps;
        if (m_filmNode == nullptr)
            m_filmNode = FindFilmNode();
    }

    /// The chase's film node while the chase is loaded.
    static const PlayFmvNode* FindFilmNode()
    {
        MissionInstance* const mission = ChaseMission();
        const MissionNodeList* const nodes = mission != nullptr ? mission->Nodes().GetNodeList() : nullptr;
        for (int32_t i = 0; nodes != nullptr && i < nodes->Count(); ++i)
            if (const auto* const node = dynamic_cast<const PlayFmvNode*>(nodes->Get(i)))
                return node;
        return nullptr;
    }

    /// The go-to nodes that take the car on, in the order they run.
    void WatchTheGotos()
    {
        ChaseStartSeen& run = s_chaseStart;
        const int32_t going = Status(kChase) == kStatusRunning ? m_actors.RunningGoto() : -1;
        if (going >= 0 && (run.m_goOrder.empty() || run.m_goOrder.back() != going))
            run.m_goOrder.push_back(going);
    }

    /// While the chase runs: the police cars in the world, and the player's felony.
    void WatchThePolice()
    {
        ChaseStartSeen& run = s_chaseStart;
        const PoliceResponseService* const police = RunningPolice();
        if (police == nullptr || Status(kChase) != kStatusRunning)
            return;
        run.m_mostPoliceCars = std::max(run.m_mostPoliceCars, int32_t(police->GetGroup(0).GetVehicleRecordCount()));
        if (const VehicleBody* const own = PlayersCar())
            run.m_mostFelony = std::max(run.m_mostFelony, police->GetFelony(own, 0));
    }

    /// The way to the marker, leg by leg (out of the start, across the city, giving way, along the
    /// road to the marker); braked to a stand, not into reverse, at the give-way place and at the
    /// marker.
    void DriveToMarker(const VehicleBody& own, const VehicleBody* fleeing)
    {
        const Vector4 at = own.GetPositionValue();
        if (m_leg == ELeg_Leave && PlanarDistance(at, kLeaveX, kLeaveZ) < kLeft)
            m_leg = ELeg_Cross;
        if (m_leg == ELeg_Cross && PlanarDistance(at, kGiveWayX, kGiveWayZ) < kStopShort)
            m_leg = ELeg_GiveWay;
        if (m_leg == ELeg_GiveWay && ForwardSpeed(own) < kStandingSpeed && RoadClear(own, fleeing))
            m_leg = ELeg_Marker;
        const float alongRoad = std::max(kMarkerX, at.x - kRoadLookAhead);
        const float aims[][2] = {{kLeaveX, kLeaveZ},
                                 {kGiveWayX, kGiveWayZ},
                                 {alongRoad, kMarkerZ + kWestboundLane},
                                 {alongRoad, kMarkerZ + kWestboundLane}};
        SteerOnKeysTowards(own, aims[m_leg][0], aims[m_leg][1], m_left, m_right);
        float speed = m_leg == ELeg_Cross ? kDriveSpeed : kArriveSpeed;
        if (m_leg == ELeg_Cross && PlanarDistance(at, kGiveWayX, kGiveWayZ) < kSlowFrom)
            speed = kArriveSpeed;
        const bool standing =
            m_leg == ELeg_GiveWay ||
            (m_leg == ELeg_Marker && PlanarDistance(at, kMarkerX, kMarkerZ + kWestboundLane) < kStopShort);
        if (m_leg == ELeg_Marker && standing && ForwardSpeed(own) < kStandingSpeed)
            m_stopped = true;
        HoldScriptedKey(DemoKeys::kUp, m_up, !standing && std::fabs(own.GetSpeed()) < speed);
        HoldScriptedKey(DemoKeys::kDown, m_down,
                        (standing && !m_stopped && ForwardSpeed(own) > 0.0f) ||
                            std::fabs(own.GetSpeed()) > speed + 3.0f);
    }

    /// No vehicle but the player's and the fleeing car moves on the road near the place the player
    /// turns in at.
    static bool RoadClear(const VehicleBody& own, const VehicleBody* fleeing)
    {
        const AllVehiclesProvider* const vehicles = GetVehicleProvider();
        for (uint32_t i = 0; vehicles != nullptr && i < vehicles->GetCount(); ++i)
        {
            const VehicleBody* const other = vehicles->GetVehicle(i);
            if (other == nullptr || other == &own || other == fleeing)
                continue;
            const Vector4 there = other->GetPositionValue();
            if (std::fabs(other->GetSpeed()) > kMovingSpeed && std::fabs(there.z - kMarkerZ) < kRoadBand &&
                std::fabs(there.x - kGiveWayX) < kClearReach)
                return false;
        }
        return true;
    }

    void LetGo()
    {
        HoldScriptedKey(DemoKeys::kUp, m_up, false);
        HoldScriptedKey(DemoKeys::kDown, m_down, false);
        HoldScriptedKey(DemoKeys::kLeft, m_left, false);
        HoldScriptedKey(DemoKeys::kRight, m_right, false);
    }

    void GiveUp(ChaseStartSeen& run, int32_t steps)
    {
        run.m_failedPhase = int32_t(run.m_phase);
        if (const VehicleBody* const own = PlayersCar())
            own->GetPosition(run.m_lastAt);
        run.m_lastStatus = Status(kChase);
        Finish(steps);
    }

    void Finish(int32_t steps)
    {
        LetGo();
        s_chaseStart.m_finishedFilm = FilmNames::GetLastFinished();
        FinishScript(s_chaseStart, steps, EPhase_Done);
    }

    ChaseActors m_actors;
    const PlayFmvNode* m_filmNode = nullptr;
    bool m_space = false;
    bool m_backFromFilm = false;
    bool m_found = false;
    std::deque<Vector4> m_track;
    int32_t m_lastStep = -1;
    int32_t m_rams = 0;
    int32_t m_ramSteps = 0;
    enum ELeg
    {
        ELeg_Leave,
        ELeg_Cross,
        ELeg_GiveWay,
        ELeg_Marker,
    };
    ELeg m_leg = ELeg_Leave;
    bool m_stopped = false;
    bool m_turned = false;
    int32_t m_stuck = 0;
    Vector4 m_stuckFrom{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_backing = 0;
    bool m_up = false;
    bool m_down = false;
    bool m_left = false;
    bool m_right = false;
};
} // namespace chase_start_run

TEST(ChaseStartRun, TheFleeingCarWaitsForItsGroundFleesRoundTheRingAndThreeRamsFromBehindEndTheChase)
{
    using namespace chase_start_run;
    s_chaseStart = ChaseStartSeen{};
    LevelData::Get().Reset();
    PlatformParts parts = FrameClockedParts(kSecondsPerFrame);
    // The demo's films decoded from the tree in memory.
    parts.m_video = std::make_unique<FfmpegVideoSystem>();
    StartWithSave(parts, kSaveName);
    RunGameOverDemoTree(
        std::move(parts), kFrameLimit,
        [] { RegisterService(&CreateOnHeap<ChaseStartScript, CountdownTimer>, EService_CountdownTimer); },
        [](MemoryHostFileSystem& files) { AddChaseSave(files); });
    LevelData::Get().Reset();

    const ChaseStartSeen& run = s_chaseStart;
    EXPECT_EQ(run.m_failedPhase, -1) << "the car at (" << run.m_lastAt.x << ", " << run.m_lastAt.z
                                     << "), the chase's status " << run.m_lastStatus << "\n"
                                     << run.m_trace;

    // The chase opened with its film through the film launcher, the era's objectives film after it,
    // each skipped by Space; the film node went on on the first world step of play after them.
    EXPECT_EQ(run.m_filmsPlayed, (std::vector<std::string>{"FMV\\MISSION_CHASE.XMV", "FMV\\OBJECTIVES_2008.XMV"}));
    EXPECT_EQ(run.m_filmRefusal, "") << "no film was refused or broke off";
    ASSERT_EQ(run.m_filmTicks.size(), 2u);
    EXPECT_GE(run.m_chaseFilmFrame, 0);
    EXPECT_LT(run.m_chaseFilmFrame, kChaseFilmLastFrame) << "Space ended the chase's film before its last frame";
    EXPECT_GT(run.m_filmTicks[1], kHeldWatchTicks) << "the objectives film held its last frame until Space";
    EXPECT_LT(run.m_filmTicks[1], kHeldFilmTicks) << "the objectives film went on Space";
    ASSERT_GE(run.m_filmWorldStep, 0);
    EXPECT_EQ(run.m_filmNodeDoneStep, run.m_filmWorldStep + 1) << "the film node went on the next world step";
    EXPECT_EQ(run.m_finishedFilm, "FMV\\MISSION_CHASE.XMV") << "the launcher's film ended";

    // The fleeing car on the way to the marker.
    ASSERT_GE(run.m_carMadeStep, 0) << "the car came into the world";
    EXPECT_TRUE(run.m_groundUnderCarAtMade) << "over loaded ground";
    EXPECT_GE(run.m_actorMadeStep, run.m_carMadeStep) << "the driver in the world once the car was";
    ASSERT_TRUE(run.m_driverAtWheel) << "its driver sat at the wheel";
    EXPECT_NEAR(run.m_carAt.x, kCarX, 0.01f);
    EXPECT_NEAR(run.m_carAt.z, kCarZ, 0.01f) << "at its place on the north road";
    EXPECT_GT(run.m_carForwardX, 0.99f) << "facing east";
    EXPECT_TRUE(run.m_carHazard) << "the car among the hazards";
    EXPECT_TRUE(run.m_driverHazard) << "its driver too";
    EXPECT_LT(run.m_farthestFromPlace, 0.1f) << "it stood at its place until the chase";
    EXPECT_GT(run.m_lowest, 0.0f) << "on the ground, not through it";
    EXPECT_LT(run.m_firstGoStepBeforeStart, 0) << "no go-to before the player was at the start";

    // The chase's start.
    ASSERT_GE(run.m_phase, EPhase_Ring);
    EXPECT_EQ(run.m_status, kStatusRunning);
    EXPECT_NEAR(run.m_seconds, kDusk, 60.0) << "the hour a second into the chase";
    EXPECT_EQ(run.m_maxVehicles, 0);
    EXPECT_EQ(run.m_rams, 0);
    EXPECT_TRUE(run.m_fleeingCarThere);

    // Round the ring: its first steps the same in every build, then the four points in turn, the
    // player never far behind.
    ASSERT_EQ(run.m_hashedSteps, kHashedSteps);
    EXPECT_GT(run.m_hashLast.Subtract(run.m_hashFirst).Length3(), 100.0f) << "it drove off";
    EXPECT_EQ(run.m_hash.Get(), 0x5133d1e22dcd62f8ull) << std::hex << run.m_hash.Get();
    ASSERT_EQ(run.m_pointSteps.size(), kPointCount) << "it reached the four points in turn\n" << run.m_trace;
    EXPECT_EQ(run.m_goOrder, (std::vector<int32_t>{0, 1, 2, 3, 0}))
        << "one go-to after the other, then the first again";
    EXPECT_GT(run.m_carLowest, 0.0f) << "on the ground all the way";
    EXPECT_LT(run.m_widestGap, kKeptWithin) << "the player kept up with it";

    // The rams.
    EXPECT_EQ(run.m_ramCounts, (std::vector<int32_t>{1, 2, 3})) << "each ram counted once\n" << run.m_trace;
    EXPECT_GT(run.m_mostFelony, 0.0f) << "the rams raised the player's felony";
    EXPECT_EQ(run.m_mostPoliceCars, 0) << "and no police car came";
    EXPECT_EQ(run.m_statusAfter, kStatusCompleted);
    EXPECT_EQ(run.m_maxVehiclesAfter, 3) << "police group 0 has its cars back";
    EXPECT_FLOAT_EQ(run.m_factorAfter, 2.0f);
}
