#pragma once

#include "core/registry/ServiceTypes.h"
#include "world/WorldServiceIds.h"
#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "world/TrafficModelList.h"

#include <cstdint>

class CharacterInterface;
class EntityInstance;
class PlayerObject;

/// The world's state over one stretch of play on a loaded level (service 171): where the game finds
/// the player, the population density channels that missions set, the models withheld from traffic,
/// the weighted model lists ambient traffic draws from and the step phase. The world frame
/// (world/frame/GameWorldFrame.h) is the one the game makes: it extends Start, Update and EndSession
/// with the services of play it makes, steps and tears down.
class GameWorld
{
public:
    static constexpr int32_t kChannelCount = 3;        ///< traffic 0 and 1, pedestrians 2
    static constexpr int32_t kMaxWithheldModels = 20;
    static constexpr float kAreaRadius = 200.0f;       ///< metres
    static constexpr float kAreaOuterRadius = 210.0f;  ///< metres
    static constexpr uint32_t kStepPhaseCount = 4;
    /// Model ids with any of these bits set never drive in ambient traffic.
    static constexpr uint32_t kVariantBits = 0xF000;
    /// Ambient flag bytes up to this value give a model no weight.
    static constexpr uint8_t kLowestAmbientWeight = 2;
    /// Weight of a model with a model record and no ambient or remembered weight.
    static constexpr float kDefaultModelWeight = 3.0f;

    GameWorld() = default;
    virtual ~GameWorld() = default;
    GameWorld(const GameWorld&) = delete;
    GameWorld& operator=(const GameWorld&) = delete;

    /// The state's share of a start: no player, the first step phase, the area radii, and the
    /// player's starting health to apply once a character comes.
    virtual void Start();
    /// The state's share of one world step: the player's update, then the next step phase.
    virtual void Update();
    /// The state's share of the end: the player instance is let go.
    virtual void EndSession();

    // Player access.
    bool HasPlayer() const { return true; }
    PlayerObject* GetPlayer(int /*index*/) { return m_player; }
    const PlayerObject* GetPlayerConst(int /*index*/) const { return m_player; }
    /// The player's position; false, writing nothing, while there is no player.
    bool GetPlayerPosition(Vector4& out) const;
    CharacterInterface* GetPlayerCharacter() const;
    void SetPlayerInstance(EntityInstance* instance) { m_playerInstance = instance; }
    EntityInstance* GetPlayerInstance() const { return m_playerInstance; }
    /// Stores the player object; the streaming focus follows it.
    void SetPlayer(PlayerObject* player);
    /// Clears the player object and the player instance.
    void ClearPlayer();
    /// Places the player object; the streaming focus follows it.
    void PlacePlayer(const Matrix44& matrix);
    void GetAreaRadii(float (&out)[2]) const;

    // Population and traffic.
    /// Stores the channel's density (0-2; another channel stores nothing) and applies it.
    void SetPopulationDensity(int32_t channel, float density);
    void SetPopulationMultiplier(int32_t channel, float multiplier);
    float GetPopulationDensity(int32_t channel) const;
    float GetPopulationMultiplier(int32_t channel) const;
    /// Adds the model to the withheld list unless it is there or the list is full.
    void WithholdTrafficModel(uint32_t modelId);
    void ReleaseTrafficModel(uint32_t modelId);
    const uint32_t* GetWithheldModels() const { return m_withheld; }
    int32_t GetWithheldModelCount() const { return m_withheldCount; }
    /// Builds the list of all models ambient traffic may use and the list of the plain ones, each
    /// normalised by its own total (a list with total 0 keeps its weights of 0 and must not be
    /// drawn from), and remembers the un-normalised weights.
    void BuildTrafficModelWeights(TrafficModelList& all, TrafficModelList& plain);

    uint32_t GetStepPhase() const { return m_stepPhase; }
    /// The halt word: while it is not 0 the mission characters are suspended. Nothing in play sets
    /// it; it stays 0.
    uint32_t GetHaltWord() const { return m_haltWord; }
    void SetHaltWord(uint32_t word) { m_haltWord = word; }
    bool IsPoliceTold() const { return m_policeTold; }
    bool IsStartHealthPending() const { return m_startHealthPending; }

    /// The game world, or null outside play.
    static GameWorld* Get();

protected:
    void AdvanceStepPhase() { m_stepPhase = (m_stepPhase + 1) % kStepPhaseCount; }
    /// Applies the starting health once a character comes, steps the player and tells the police
    /// once when the player's character dies or leaves play.
    void UpdatePlayer();

private:
    void ApplyChannel(int32_t channel);
    float FindModelWeight(uint32_t modelId, uint32_t recordFlags, bool hasRecord, const uint16_t* ambientIds,
                          const uint8_t* ambientFlags, int32_t ambientCount, bool& use) const;

    struct Channel
    {
        float m_density = 1.0f;
        float m_multiplier = 1.0f;
    };

    PlayerObject* m_player = nullptr;
    bool m_policeTold = false;
    float m_areaRadii[2] = {kAreaRadius, kAreaOuterRadius};
    EntityInstance* m_playerInstance = nullptr;
    uint32_t m_stepPhase = 0;
    uint32_t m_haltWord = 0;
    Channel m_channels[kChannelCount];
    uint32_t m_withheld[kMaxWithheldModels] = {};
    int32_t m_withheldCount = 0;
    TrafficModelList m_weightMemory;
    bool m_startHealthPending = false;
};

TAMSOL_SERVICE_TYPE(EWorldService_GameWorld, GameWorld);
