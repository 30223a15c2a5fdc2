/*
 * Lets tests check the order of a respawn's or teleport's steps: the fake player, world and parent
 * state write into one shared flow log through LogFlow, so calls to different objects can be
 * compared in sequence. Tests steer the run through the fakes' public fields, such as the number
 * of refused placements or the queued ground answers. Downward rays are not logged but kept in
 * lists of their own. The fixture puts the fakes into global seams and the service table when
 * built and takes them out when destroyed, resetting the global flow flags and respawn point at
 * both ends.
 */
#pragma once

// Respawn and teleport on a fake world: the player and the world's services log what they are
// asked, the ground is a list of answers to the downward ray, the spooler's status and the camera
// effects are real or in the test's hands, and the parent state logs what it is asked.
#include "control/camera/CameraEffectManager.h"
#include "core/app/flow/GameFlowFlags.h"
#include "core/app/flow/RespawnPoint.h"
#include "core/registry/ServiceRegistry.h"
#include "game/session/GroundProbe.h"
#include "game/session/RelocationSeams.h"
#include "world/seams/LoadingScreen.h"
#include "tests/game/GameFlowFixture.h"

#include <deque>
#include <memory>
#include <sstream>
#include <string>

/// "name(x,y,z)" of a point, rounded to centimetres.
inline std::string PointText(const char* name, const Vector4& point)
{
    // Two fixed decimals make the text exact enough to compare as a string: the point (1, 2, 3)
    // named "revive" gives "revive(1.00,2.00,3.00)". The w component is left out, and a tiny
    // negative value prints as "-0.00".
    std::ostringstream text;
    text.setf(std::ios::fixed);
    text.precision(2);
    text << name << '(' << point.x << ',' << point.y << ',' << point.z << ')';
    return text.str();
}

class LoggingPlayer final : public RelocationPlayer
{
public:
    Vector4 GetPosition() const override { return m_position; }
    float TakeRespawnHealth() override
    {
        LogFlow("take health");
        return 0.75f;
    }
    // Just the position reaches the log; a test cannot see from it which health or third argument
    // was passed.
    void ReviveAt(float, const Vector4& position, float) override { LogFlow(PointText("revive", position)); }
    void ResetPlayerObject() override { LogFlow("reset player"); }
    void PlaceInWorld(const Matrix44& placement) override { LogFlow(PointText("place in world", placement.m_rows[3])); }
    bool PlaceByMatrix(const Matrix44& placement) override
    {
        LogFlow(PointText("place by matrix", placement.m_rows[3]));
        // Refuses the first m_refusals calls, after logging them. With 2 set, three attempts leave
        // three log lines and the third one succeeds.
        if (m_refusals > 0)
        {
            --m_refusals;
            return false;
        }
        return true;
    }
    void BringToRest() override { LogFlow("bring to rest"); }
    bool RestoreMissionState() override
    {
        LogFlow("restore mission state");
        return m_stateComesBack;
    }
    VehicleBody* GetCurrentVehicle() const override { return m_vehicle; }
    void SetVehicleAtRest(VehicleBody*, const Matrix44&, const Vector4& ground, bool stopTurning) override
    {
        // The flag shows in the wording alone, and the point logged is the ground, not the
        // placement's position.
        LogFlow(PointText(stopTurning ? "vehicle at rest and still" : "vehicle at rest", ground));
    }
    void RefreshVehicle(VehicleBody*) override { LogFlow("refresh vehicle"); }

    Vector4 m_position{1.0f, 2.0f, 3.0f, 1.0f};
    int m_refusals = 0;
    bool m_stateComesBack = true;
    VehicleBody* m_vehicle = nullptr;
};

class LoggingWorld final : public RelocationWorld
{
public:
    void ResetCamera() override { LogFlow("reset camera"); }
    void ReactivateMission(int32_t missionId) override { LogFlow("reactivate mission " + std::to_string(missionId)); }
    void RemoveAllTraffic() override { LogFlow("remove traffic"); }
    void PrePopulateTraffic() override { LogFlow("prepopulate traffic"); }
    void RebuildPoliceAndVehicleAi() override { LogFlow("rebuild police"); }
    void UpdateViewerTracker() override { LogFlow("track viewer"); }
    void UpdateTrackedEntities() override { LogFlow("track entities"); }
    void ClearMapFlags() override { LogFlow("clear map flags"); }
};

/// Answers the downward rays from a list (then "nothing hit"), remembering their origins.
class ScriptedGround final : public GroundRayQuery
{
public:
    float CastDown(const Vector4& origin, float length, uint16_t collisionMask) override
    {
        // Recorded before the answer is picked, so the lists grow by one per call and the same
        // index in both belongs to the same ray.
        m_origins.push_back(origin);
        m_masks.push_back(collisionMask);
        // The full length means "nothing hit". Once the list runs out this ends a probe that would
        // otherwise go on climbing.
        if (m_answers.empty())
            return length;
        const float answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    std::deque<float> m_answers;
    std::vector<Vector4> m_origins;
    std::vector<uint16_t> m_masks;
};

/// The parent state: it logs the switches it is asked for.
class LoggingParent final : public CompositeGameState
{
public:
    void RequestPrevious() override { LogFlow("request previous"); }
    void SwitchTo(int serviceNumber) override { LogFlow("switch to " + std::to_string(serviceNumber)); }
};

class RelocationFixture : public GameFlowFixture
{
protected:
    RelocationFixture()
    {
        // Both are global objects that outlive a single test, so they are set back before anything
        // here can read values left by another one.
        GameFlowFlags::Get() = GameFlowFlags{};
        RespawnPoint::Get() = RespawnPoint{};
        // The seams and the table get the addresses of this fixture's members, which makes the
        // removal in the destructor necessary.
        InstallRelocationSeams(&m_player, &m_world);
        InstallGroundRayQuery(&m_ground);
        // The spooler is a real service created in the registry, so it has to be destroyed there;
        // for the members in the table, clearing the entry is enough.
        StoreCreatedService<SpoolableResourceManager>(EService_SpoolableResourceManager);
        ServiceTable[EService_CameraEffectManager] = &m_effects;
        ServiceTable[EService_LoadingScreenState] = &m_loading;
    }
    ~RelocationFixture() override
    {
        // Undoes the setup in reverse order. The destructor's body runs before the members are
        // destroyed, so no global entry is left pointing to a dead fake.
        ServiceTable[EService_LoadingScreenState] = nullptr;
        ServiceTable[EService_CameraEffectManager] = nullptr;
        DestroyService<SpoolableResourceManager>(EService_SpoolableResourceManager);
        InstallGroundRayQuery(nullptr);
        InstallRelocationSeams(nullptr, nullptr);
        GameFlowFlags::Get() = GameFlowFlags{};
        RespawnPoint::Get() = RespawnPoint{};
    }

    /// A respawn point at the position, facing down +z.
    static void SetRespawnPoint(const Vector4& position, int32_t missionId)
    {
        RespawnPoint& point = RespawnPoint::Get();
        point.m_available = true;
        // The identity has to come first: assigned after the position, it would overwrite row 3,
        // which holds the translation.
        point.m_placement = Matrix44::Identity();
        point.m_placement.m_rows[3] = position;
        point.m_missionId = missionId;
    }

    LoggingPlayer m_player;
    LoggingWorld m_world;
    ScriptedGround m_ground;
    CameraEffectManager m_effects;
    LoadingScreen m_loading;
    LoggingParent m_parent;
};
