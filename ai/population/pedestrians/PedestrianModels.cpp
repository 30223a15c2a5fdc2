// The pedestrians' part in model streaming: which character types the camera sees in use (the
// roster gives up the model that scores least), and what a character does when its own model is
// not in memory: it takes the resident type nearest in colour, or goes while out of view.
#include "ai/population/onfoot/OnFootOfficerAi.h"
#include "ai/population/pedestrians/PedestrianManagerService.h"
#include "characters/Character.h"
#include "characters/animation/CharacterModelRoster.h"
#include "vehicle_use/VehicleSeats.h"

#include <cmath>

namespace
{
/// Colour cost × camera score below which a character swaps to a look-alike.
constexpr float kSwitchBound = 970.0f;
/// The camera score below which any look-alike will do.
constexpr float kAnyLookAlikeScore = 10.0f;
/// The health a pedestrian is marked with while it waits for its own model.
constexpr float kWaitingHealth = 0.5f;
/// The random phases a character's variant and walk timing are drawn from.
constexpr uint32_t kPhases = 60;
constexpr int32_t kModelReady = 0;
constexpr int32_t kModelNotAvailable = 2;

/// The resident type offered in place of a character's own: the one nearest in colour with the
/// phase that shows the nearer of its variants, or with no look-alike any resident type at a random
/// phase and the cost of none.
struct ResidentModel
{
    int32_t m_type = -1;
    int32_t m_phase = 0;
    float m_cost = float(CharacterModelRoster::kNoType);

    bool HasLookAlike() const { return m_cost != float(CharacterModelRoster::kNoType); }
};

ResidentModel ChooseResidentModel(CharacterModelRoster& roster, const Character& character, RandomGenerator& random)
{
    ResidentModel model;
    const int32_t phase = character.GetBody().m_randomPhase;
    const CharacterModelRoster::SimilarType similar = roster.FindSimilarType(character.GetCharacterType(),
                                                                               uint32_t(phase));
    if (similar.m_type != CharacterModelRoster::kNoType)
    {
        model.m_type = similar.m_type;
        // The variant is the phase's parity (one or two variants per type).
        model.m_phase = phase - phase % 2 + (similar.m_secondVariant ? 1 : 0);
        model.m_cost = float(similar.m_distance);
        return model;
    }
    model.m_type = roster.FindResidentType();
    model.m_phase = int32_t(random.Next() % kPhases);
    return model;
}

/// Whether a look-alike is good enough for a character seen this well.
bool IsCheapEnough(const ResidentModel& model, float score)
{
    return model.m_cost * score < kSwitchBound || (model.HasLookAlike() && score < kAnyLookAlikeScore);
}
} // namespace

void PedestrianManagerService::AccumulateTypeDemand(CharacterTypeDemand& demand) const
{
    Vector4 camera;
    Vector4 view;
    if (!Camera(camera, view))
        return;   // nothing seen: every type in use scores 0
    for (const CharacterInterface* const character : m_handedOver)
    {
        if (character != nullptr)
            demand.Add(character->GetCharacterType(), CameraScore(character->GetPositionValue(), camera, view, true));
    }
    for (uint32_t n = 0; n < m_count; ++n)
    {
        const CharacterInterface* const character = m_pedestrians[n] != nullptr ? m_pedestrians[n]->GetCharacter() : nullptr;
        if (character != nullptr)
            demand.Add(character->GetCharacterType(), CameraScore(character->GetPositionValue(), camera, view, false));
    }
    const OnFootOfficerAi& onFoot = OnFootOfficerAi::Global();
    for (uint32_t n = 0; n < onFoot.GetRecordCount(); ++n)
    {
        const FootCharacterRecord* const record = onFoot.GetRecord(n);
        if (record == nullptr || record->m_character == nullptr)
            continue;
        const CharacterInterface& character = *record->m_character;
        demand.Add(character.GetCharacterType(),
                   2.0f * CameraScore(character.GetPositionValue(), camera, view, false));
    }
}

float PedestrianManagerService::CameraScoreOf(const CharacterInterface& character, bool halve) const
{
    Vector4 camera;
    Vector4 view;
    if (!Camera(camera, view))
        return halve ? kAnyLookAlikeScore * 0.5f : kAnyLookAlikeScore;
    return CameraScore(character.GetPositionValue(), camera, view, halve);
}

void PedestrianManagerService::RefreshHandedOverModel(CharacterInterface& target)
{
    auto* const character = dynamic_cast<Character*>(&target);
    CharacterModelRoster* const roster = CharacterModelRoster::Get();
    if (character == nullptr || roster == nullptr)
        return;
    const int32_t availability = character->GetBody().m_modelAvailability;
    if (availability == kModelReady)
        return;
    const ResidentModel model = ChooseResidentModel(*roster, *character, m_random);
    // A rider seen up close keeps a model still on its way rather than change on the bike.
    const bool onMotorbike = GetVehicleDynamicsType(character->GetCurrentVehicle()) == CharacterBody::kMotorbikeDynamics;
    if (onMotorbike && availability != kModelNotAvailable && !IsCheapEnough(model, CameraScoreOf(*character, false)))
        return;
    character->ChangeCharacterType(model.m_type, model.m_phase);
}

bool PedestrianManagerService::RefreshPedestrianModel(Pedestrian& pedestrian)
{
    auto* const character = dynamic_cast<Character*>(pedestrian.GetCharacter());
    CharacterModelRoster* const roster = CharacterModelRoster::Get();
    if (character == nullptr || roster == nullptr)
        return true;
    const int32_t availability = character->GetBody().m_modelAvailability;
    if (availability == kModelReady)
        return true;
    Vector4 camera;
    Vector4 view;
    if (Camera(camera, view) && view.Dot3(character->GetPositionValue().Subtract(camera)) < 0.0f &&
        ReleasePedestrian(&pedestrian))
        return false;
    const ResidentModel model = ChooseResidentModel(*roster, *character, m_random);
    if (availability == kModelNotAvailable || IsCheapEnough(model, CameraScoreOf(*character, false)))
        character->ChangeCharacterType(model.m_type, model.m_phase);
    else
        character->SetHealth(kWaitingHealth);
    return true;
}

void PedestrianManagerService::PlaceDirectly(CharacterInterface& character, const PedestrianThought& thought)
{
    Vector4 goal = thought.m_goal;
    // The goal's height eases toward the ground under it, as a walking pedestrian's does.
    const float ground = PedestrianShared::GroundHeight(goal, goal.y);
    goal.y += (ground - goal.y) * (1.0f / 30.0f);
    const float s = std::sin(thought.m_heading);
    const float c = std::cos(thought.m_heading);
    Matrix44 matrix = Matrix44::Identity();
    matrix.m_rows[0] = Vector4{c, 0.0f, -s, 0.0f};
    matrix.m_rows[1] = Vector4{0.0f, 1.0f, 0.0f, 0.0f};
    matrix.m_rows[2] = Vector4{s, 0.0f, c, 0.0f};
    matrix.m_rows[3] = Vector4{goal.x, goal.y, goal.z, 1.0f};
    character.SetMatrixKeepPrevious(matrix);
}
