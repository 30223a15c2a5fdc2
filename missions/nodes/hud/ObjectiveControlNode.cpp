/*
 * Builds the description of one objective blip from a mission node's properties and hands it to
 * the blip manager. ReadProperties does all the deriving: icon, spin and height from the display
 * type and actor type, marker state from the mission's progress, and the minimap look. OnStart
 * passes the finished m_blip on, so the properties have to be read before it. The destructor finds
 * the blip again by the actor kept in m_blip.
 */
#include "missions/nodes/hud/ObjectiveControlNode.h"

#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "missions/files/MissionInstance.h"
#include "missions/files/PropertyReader.h"
#include "world/EntityInstance.h"
#include "world/WorldServiceIds.h"
#include "world/chunks/LookupTables.h"
#include "world/seams/MissionProgressTree.h"

#include <cstring>

namespace
{
constexpr int32_t kMinimapRadarOption = 2;
constexpr int32_t kMinimapPlainLook = 3;
constexpr int32_t kMinimapSpecialLook = 4;
constexpr int32_t kSpecialMarkerState = 3;
constexpr int32_t kShownMarkerState = 1;
constexpr int32_t kHiddenMarkerState = 2;
/// The progress tree's node kind of a mission marker.
constexpr int32_t kMarkerKind = 3;
constexpr float kSpinHeight = 1.5f;
constexpr float kPickupHeight = 1.0f;

BlipManager* Blips()
{
    // The cast down is unchecked, so the service under this id has to be a BlipManager. Null stays
    // null, and callers test for it.
    return static_cast<BlipManager*>(GetService<BlipManagerService>(EWorldService_BlipManager));
}

/// The spinning display types and their codes.
struct SpinningCode
{
    int32_t m_displayType;
    int32_t m_code;
};
// A display type listed here never reaches the switch in IconOfDisplayType, so a type belongs in
// one of the two places.
constexpr SpinningCode kSpinning[] = {{2, 30},  {4, 31},  {5, 32},  {6, 33},  {7, 34},  {8, 37},  {10, 39}, {11, 40},
                                      {12, 41}, {13, 42}, {14, 43}, {15, 47}, {21, 50}, {23, 56}, {24, 97}, {28, 98}};
} // namespace

ObjectiveControlNode::Icon ObjectiveControlNode::IconOfDisplayType(int32_t displayType, uint32_t actorType)
{
    Icon icon;
    // Type 1 is the one display type whose icon depends on the actor: a pickup gets code 79 at
    // height 1, a vehicle 79 at height 0, and an actor type outside the four gets 82 at height 0.
    if (displayType == 1)
    {
        const bool marked = actorType == EEntityTypeId_Vehicle || actorType == EEntityTypeId_Character ||
                            actorType == EEntityTypeId_AiSpawnPoint || actorType == EEntityTypeId_Pickup;
        icon.m_code = marked ? 79 : 82;
        icon.m_height = actorType == EEntityTypeId_Pickup ? kPickupHeight : 0.0f;
        return icon;
    }
    // A match settles code, spin and height together: type 4 gives code 31, spinning, at 1.5,
    // whatever the actor is.
    for (const SpinningCode& spinning : kSpinning)
        if (spinning.m_displayType == displayType)
        {
            icon.m_code = spinning.m_code;
            icon.m_spin = true;
            icon.m_height = kSpinHeight;
            return icon;
        }
    switch (displayType)
    {
    case 16:
        icon.m_code = 78;
        break;
    case 20:
        icon.m_code = 79;
        break;
    case 19:
    case 22:
        icon.m_code = 80;
        break;
    case 17:
        icon.m_code = 81;
        break;
    // Types 25 to 27 land here too and share code 82; the special mark set below tells them apart
    // from, say, type 3.
    default:
        icon.m_code = 82;
        break;
    }
    icon.m_special = displayType == 25 || displayType == 26 || displayType == 27;
    return icon;
}

ObjectiveControlNode::~ObjectiveControlNode()
{
    // Removal goes by actor, so it needs one, and it applies to nodes whose activity is to add a
    // blip.
    if (m_blip.m_activity == Blip::EActivity_Add && m_blip.m_actor != nullptr)
        if (BlipManager* const blips = Blips())
            blips->RemoveBlip(m_blip.m_actor);
}

int32_t ObjectiveControlNode::MarkerStateOfMission(int32_t id)
{
    // A mission that is a marker of the progress tree: its marker shown or not.
    const MissionProgressTree* const tree = MissionProgressTree::Get();
    // The id is tested before the tree is asked about it, since a node without a mission passes
    // -1. The result 0 stands for no marker, apart from shown (1) and hidden (2).
    if (tree == nullptr || id < 0 || tree->GetMissionKind(id) != kMarkerKind)
        return 0;
    return tree->IsMarkerShown(id) ? kShownMarkerState : kHiddenMarkerState;
}

void ObjectiveControlNode::ReadProperties(PropertyReader& reader, MissionInstance* mission)
{
    // The whole blip starts afresh, so nothing from an earlier read is left where a property is
    // missing.
    m_blip = Blip{};
    reader.BindActorOrNone("Actor", m_blip.m_actor);
    reader.BindEnum("Activity", m_blip.m_activity);
    reader.BindEnum("Display Type", m_blip.m_displayType);
    reader.BindEnum("Visibility", m_blip.m_visibility);
    m_minimapDisplayType = 0;
    reader.BindEnum("Minimap Display Type", m_minimapDisplayType);
    uint8_t colour[16] = {};
    if (reader.BindFPoint3("Minimap Icon Colour", colour))
        std::memcpy(m_blip.m_colour, colour, sizeof(m_blip.m_colour));
    uint32_t flags = 0;
    reader.BindFlags("Flags", flags);
    // Reduces the masked bit to 0 or 1, whatever its position in the flags.
    m_blip.m_flagValue = (flags & kFlagValueBit) != 0 ? 1 : 0;
    reader.BindLocalisedText("Description", m_blip.m_description);

    // Has to follow the reading of Actor and Display Type, which it depends on. Without an actor
    // the type passed is 0.
    const Icon icon =
        IconOfDisplayType(m_blip.m_displayType, m_blip.m_actor != nullptr ? m_blip.m_actor->GetTypeId() : 0u);
    // The icon code is not stored itself; the blip keeps what the level's lookup table finds for
    // it.
    m_blip.m_icon = FindInLevelLookupTable(icon.m_code);
    m_blip.m_spin = icon.m_spin ? 1 : 0;
    m_blip.m_markerHeight = icon.m_height;
    // The mission's progress decides the marker state of the others.
    m_blip.m_markerState = icon.m_special
                               ? kSpecialMarkerState
                               : MarkerStateOfMission(mission != nullptr ? mission->GetCurrentMissionId() : -1);
    // Value 2 sets the radar option and leaves the look alone, while 3 and 4 choose the look with
    // the radar option at 0. For other values the look stays as the fresh Blip had it.
    m_blip.m_radarOption = m_minimapDisplayType == kMinimapRadarOption ? 1 : 0;
    if (m_minimapDisplayType == kMinimapSpecialLook)
        m_blip.m_specialLook = 1;
    else if (m_minimapDisplayType == kMinimapPlainLook)
        m_blip.m_specialLook = 0;
}

void ObjectiveControlNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    // A node already registered does not add its blip a second time. Success is reported in either
    // case, and also without a blip manager.
    if (!IsRegistered())
        if (BlipManager* const blips = Blips())
            blips->AddBlip(m_blip, false);
    outcome = EMissionNodeOutcome_Success;
    proceed = 0;
}

// The creator function and the pool declaration name the same kPool, so the type is created in the
// pool it is declared for.
static const StaticRegistration s_registration{[] {
    RegisterObjectType(&CreateInPool<ObjectiveControlNode, ObjectiveControlNode::kPool, MissionNode>,
                       ObjectiveControlNode::kObjectType);
    DeclarePooledType<ObjectiveControlNode>(ObjectiveControlNode::kPool);
}};
