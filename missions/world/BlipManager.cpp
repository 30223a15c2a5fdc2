/*
 * Keeps radar blips, marker objects and four lists of aimable objects in fixed arrays, and turns
 * the first two into HUD elements and world draws. EmitBlips advances the spin clock of each
 * spinning blip and submits what BuildElement makes of it; DrawWorldMarkers reads that clock and
 * draws models where MarkerPosition puts them. Both look the actor's world object up afresh on
 * each call, so a blip whose actor has none yet stays listed and is passed over until it does. The
 * arrays hold raw pointers and delete none of them, so an entry must be removed before its object
 * is destroyed.
 */
#include "missions/world/BlipManager.h"
#include "missions/world/LocalisedText.h"

#include "core/maths/Matrix44.h"
#include "core/maths/PositionedObject.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "render/core/RenderView.h"
#include "render/services/DrawRequest.h"
#include "ui/hud/HudElementRecord.h"
#include "ui/hud/HudScreen.h"
#include "core/app/seams/CharacterInterface.h"
#include "world/EntityInstance.h"
#include "world/seams/SimulationSeams.h"

#include <algorithm>

namespace
{
// Added to the character's y before the blip's own m_markerHeight. Vehicles have no such constant:
// MarkerPosition asks the body for its height.
constexpr float kCharacterMarkerRaise = 1.8f;
constexpr float kPoliceUnitMarkerRaise = 1.0f;
constexpr uint32_t kAllRooms = 0xFFFFFFFFu;
// Display types that BuildElement gives a green element kind with no icon or colour part: 2 for
// characters and points, 11 for points alone.
constexpr int32_t kDisplayTurnedGreen = 2;
constexpr int32_t kDisplayGreen = 11;

uint8_t ColourByte(float value)
{
    // Clamping comes first because converting a float outside the byte's range is undefined. The
    // product is truncated, so 0.5 gives 127.
    return uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f);
}

void GiveColour(const Blip& blip, HudMarkerColour& colour)
{
    for (int i = 0; i < 3; ++i)
        colour.m_rgba[i] = ColourByte(blip.m_colour[i]);
    // The marker is opaque whatever the blip holds: m_colour[3], which defaults to 0, is not read.
    colour.m_rgba[3] = 255;
    // The objective's flags bit 16 is the element's value byte: whether the map takes the colour.
    colour.m_given = blip.m_flagValue;
}

// Leaves out untouched and answers false when the actor offers no locatable interface.
bool LocatablePosition(EntityInstance& actor, Vector4& out)
{
    const auto* const locatable = static_cast<LocatableInterface*>(actor.QueryInterface(EInterfaceKind_Locatable));
    if (locatable == nullptr)
        return false;
    out = locatable->GetPosition();
    return true;
}

/// A vehicle instance's body while it is in the world.
PositionedObject* VehicleOf(EntityInstance& actor)
{
    return QueryPositioned(actor);
}

// Null in two cases: the actor is no character source, or it is one that has no character at the
// moment.
CharacterInterface* CharacterOf(EntityInstance& actor)
{
    ActorCharacterSource* const source = QueryCharacterActor(actor);
    return source != nullptr ? source->GetCharacter() : nullptr;
}

// The cast is unchecked, so the caller must have seen EEntityTypeId_AiSpawnPoint first, as both
// switches below do.
PositionedObject* PoliceUnitOf(EntityInstance& actor)
{
    return static_cast<SpawnedUnitSource&>(actor).GetSpawnedObject();
}

/// A point's subtype by its display type.
int32_t PointSubtype(int32_t displayType)
{
    switch (displayType)
    {
    case 3:
        return 5;
    case 5:
        return 1;
    case 6:
        return 8;
    case 10:
        return 2;
    case 13:
        return 4;
    case 15:
        return 7;
    // Unlisted types share subtype 0. Types 2 and 11 don't get here from BuildElement, which
    // handles them before it asks for a subtype.
    default:
        return 0;
    }
}

// Sets only the kind and its icon part; position, heading and label stay as the caller left them.
void MakeIcon(HudElementRecord& out, int32_t subtype, const Blip& blip)
{
    out.m_kind = EHudElementKind_Icon;
    out.m_icon = HudIconMarkerPart{};
    out.m_icon.m_icon = subtype;
    GiveColour(blip, out.m_icon.m_colour);
    out.m_icon.m_routeArrow = blip.m_radarOption;
}

// Takes no blip because an area element is given neither the blip's colour nor its route arrow.
void MakeArea(HudElementRecord& out, uint32_t subtype)
{
    out.m_kind = EHudElementKind_Area;
    out.m_area = HudAreaMarkerPart{};
    out.m_area.m_flags = subtype;
}

// Vehicles and characters both use the vehicle part; the kind alone tells them apart.
void MakeMarked(HudElementRecord& out, int32_t kind, const Blip& blip)
{
    out.m_kind = kind;
    out.m_vehicle = HudVehicleMarkerPart{};
    GiveColour(blip, out.m_vehicle.m_colour);
    out.m_vehicle.m_routeArrow = blip.m_radarOption;
}
} // namespace

void BlipManager::Initialise()
{
    // Resetting the counts is enough to empty the lists: old entries stay in the arrays, but
    // nothing reads past a count.
    m_blipCount = 0;
    m_markerCount = 0;
    std::fill(std::begin(m_targetCounts), std::end(m_targetCounts), 0u);
}

// The pointer refers into the array. Removing a blip shifts later ones down, so don't keep it
// across a removal.
const Blip* BlipManager::FindBlip(const EntityInstance* actor) const
{
    for (int32_t i = 0; i < m_blipCount; ++i)
        if (m_blips[i].m_actor == actor)
            return &m_blips[i];
    return nullptr;
}

void BlipManager::AddBlip(const Blip& blip, bool /*worldMarkerEffect*/)
{
    if (FindBlip(blip.m_actor) != nullptr)
    {
        // An add for an actor already listed changes nothing, not even colour or icon; to alter a
        // blip, remove it and add it again.
        if (blip.m_activity == Blip::EActivity_Remove)
            RemoveBlip(blip.m_actor);
        return;
    }
    // Also drops a remove for an actor that has no blip, and keeps the write below inside the
    // array.
    if (blip.m_activity != Blip::EActivity_Add || m_blipCount >= kMostBlips)
        return;
    m_blips[m_blipCount++] = blip;
}

void BlipManager::RemoveBlip(const EntityInstance* actor)
{
    for (int32_t i = 0; i < m_blipCount; ++i)
        if (m_blips[i].m_actor == actor)
        {
            // Closes the gap and keeps the order: with five blips, removing index 1 moves 2 to 4
            // into 1 to 3. One match is enough because AddBlip holds one blip an actor.
            std::copy(m_blips + i + 1, m_blips + m_blipCount, m_blips + i);
            --m_blipCount;
            return;
        }
}

void BlipManager::AddMarker(WorldMarkerObject* object, uint8_t value, int32_t kind)
{
    // Null is refused because the emit and draw loops call the object unchecked. Duplicates are
    // not looked for: an object added twice is shown twice and needs two removals.
    if (object != nullptr && m_markerCount < kMostMarkers)
        m_markers[m_markerCount++] = Marker{object, value, kind};
}

void BlipManager::RemoveMarker(const WorldMarkerObject* object)
{
    for (int32_t i = 0; i < m_markerCount; ++i)
        if (m_markers[i].m_object == object)
        {
            std::copy(m_markers + i + 1, m_markers + m_markerCount, m_markers + i);
            --m_markerCount;
            return;
        }
}

int32_t BlipManager::ListOfKind(int32_t kind)
{
    // Relies on the target kinds being consecutive from character to police unit, since the
    // difference indexes the four lists. Other kinds give -1, which callers must test.
    return kind >= ETargetKind_Character && kind <= ETargetKind_PoliceUnit ? kind - ETargetKind_Character : -1;
}

uint32_t BlipManager::GetTargetCount(int32_t list) const
{
    return list >= 0 && list < 4 ? m_targetCounts[list] : 0u;
}

TargetableObject* BlipManager::GetTarget(int32_t list, uint32_t n)
{
    // The list is checked before it indexes the counts. Null means either no such entry or an
    // entry added without an aim interface.
    return list >= 0 && list < 4 && n < m_targetCounts[list] ? m_targets[list][n].m_targetable : nullptr;
}

void BlipManager::AddTarget(int32_t kind, const void* object, TargetableObject* targetable)
{
    const int32_t list = ListOfKind(kind);
    if (list < 0 || object == nullptr)
        return;
    // One entry an object: adding it again only takes the aim interface when one is given.
    Target* const begin = m_targets[list];
    Target* const end = begin + m_targetCounts[list];
    Target* const found = std::find_if(begin, end, [object](const Target& t) { return t.m_object == object; });
    if (found != end)
    {
        // A null here must not wipe an interface given earlier.
        if (targetable != nullptr)
            found->m_targetable = targetable;
        return;
    }
    // Tested after the search, so an object already listed can still gain its interface when the
    // list is full. The last list holds a single entry.
    if (m_targetCounts[list] >= kListCapacity[list])
        return;
    m_targets[list][m_targetCounts[list]++] = Target{object, targetable};
}

void BlipManager::RemoveTarget(int32_t kind, const void* object)
{
    const int32_t list = ListOfKind(kind);
    if (list < 0)
        return;
    Target* const begin = m_targets[list];
    Target* const end = begin + m_targetCounts[list];
    Target* const found = std::find_if(begin, end, [object](const Target& t) { return t.m_object == object; });
    if (found == end)
        return;
    // Later entries move down one, so an index used with GetTarget before this call may now name a
    // different target.
    std::copy(found + 1, end, found);
    --m_targetCounts[list];
    // The aim may hold the character, body or police unit that leaves.
    if (kind != ETargetKind_Prop)
        ClearTargetReferencesTo(object, kind);
}

bool BlipManager::BuildElement(const Blip& blip, HudElementRecord& out)
{
    if (blip.m_actor == nullptr)
        return false;
    EntityInstance& actor = *blip.m_actor;
    // Starts from a default record so nothing carries over from an earlier use. After a false
    // answer the record isn't fit to submit.
    out = HudElementRecord{};
    switch (actor.GetTypeId())
    {
    case EEntityTypeId_Vehicle:
    {
        PositionedObject* const body = VehicleOf(actor);
        if (body == nullptr)
            return false;
        body->GetPosition(out.m_position);
        out.m_heading = body->GetHeading();
        // A special look replaces the coloured marker with an area, so the blip's colour is not
        // shown.
        if (blip.m_specialLook != 0)
            MakeArea(out, 1);
        else
            MakeMarked(out, EHudElementKind_Vehicle, blip);
        return true;
    }
    case EEntityTypeId_Character:
    {
        CharacterInterface* const character = CharacterOf(actor);
        if (character == nullptr)
            return false;
        character->GetPosition(out.m_position);
        out.m_heading = character->GetHeading();
        // The green display type is tested first and so wins over a special look.
        if (blip.m_displayType == kDisplayTurnedGreen)
            out.m_kind = EHudElementKind_GreenTurned;
        else if (blip.m_specialLook != 0)
            MakeArea(out, 3);
        else
            MakeMarked(out, EHudElementKind_Character, blip);
        return true;
    }
    case EEntityTypeId_Pickup:
    case EEntityTypeId_AttachedPrimitive:
    case EEntityTypeId_Track:
        // These types supply a position only; the heading keeps its default.
        if (!LocatablePosition(actor, out.m_position))
            return false;
        MakeIcon(out, 0, blip);
        return true;
    case EEntityTypeId_Point:
        out.m_position = static_cast<PlacedPointSource&>(actor).GetPoint();
        // A point's element carries the objective's description when it is localised.
        out.m_label = FindLocalisedString(blip.m_description);
        if (blip.m_displayType == kDisplayTurnedGreen)
            out.m_kind = EHudElementKind_GreenTurned;
        else if (blip.m_displayType == kDisplayGreen)
            out.m_kind = EHudElementKind_Green;
        else
            MakeIcon(out, PointSubtype(blip.m_displayType), blip);
        return true;
    case EEntityTypeId_AiSpawnPoint:
    {
        PositionedObject* const unit = PoliceUnitOf(actor);
        if (unit == nullptr)
            return false;
        unit->GetPosition(out.m_position);
        out.m_heading = unit->GetHeading();
        if (blip.m_specialLook != 0)
            MakeArea(out, 1);
        else
            MakeIcon(out, 0, blip);
        return true;
    }
    default:
        return false;
    }
}

// Shares BuildElement's actor types but adds height for the world marker. Use out only when the
// answer is true.
bool BlipManager::MarkerPosition(const Blip& blip, Vector4& out)
{
    if (blip.m_actor == nullptr)
        return false;
    EntityInstance& actor = *blip.m_actor;
    switch (actor.GetTypeId())
    {
    case EEntityTypeId_Vehicle:
    {
        PositionedObject* const body = VehicleOf(actor);
        if (body == nullptr)
            return false;
        body->GetPosition(out);
        out.y += body->GetHeight();
        break;
    }
    case EEntityTypeId_Character:
    {
        CharacterInterface* const character = CharacterOf(actor);
        if (character == nullptr)
            return false;
        character->GetPosition(out);
        out.y += kCharacterMarkerRaise;
        break;
    }
    case EEntityTypeId_AiSpawnPoint:
    {
        PositionedObject* const unit = PoliceUnitOf(actor);
        if (unit == nullptr)
            return false;
        unit->GetPosition(out);
        out.y += kPoliceUnitMarkerRaise;
        break;
    }
    case EEntityTypeId_Point:
        out = static_cast<PlacedPointSource&>(actor).GetPoint();
        break;
    case EEntityTypeId_Pickup:
    case EEntityTypeId_AttachedPrimitive:
    case EEntityTypeId_Track:
        if (!LocatablePosition(actor, out))
            return false;
        break;
    default:
        return false;
    }
    // Added on top of the raise for the type: a character at y 10 with a marker height of 1.5 gets
    // its marker at 10 + 1.8 + 1.5 = 13.3.
    out.y += blip.m_markerHeight;
    // The position becomes the translation row of the draw's matrix, which needs a w of 1.
    out.w = 1.0f;
    return true;
}

void BlipManager::EmitBlips(HudScreen& screen)
{
    for (int32_t i = 0; i < m_blipCount; ++i)
    {
        Blip& blip = m_blips[i];
        // Advanced before the visibility test, so a marker kept off the radar still turns in the
        // world. The step is fixed per call: 120 calls add 1.0, however long they take.
        if (blip.m_spin != 0)
            blip.m_elapsed += kSecondsPerRadarFrame;
        if (blip.m_visibility == Blip::EVisibility_NoRadar)
            continue;
        HudElementRecord element;
        if (BuildElement(blip, element))
            screen.SubmitElement(element);
    }
    for (int32_t i = 0; i < m_markerCount; ++i)
    {
        const Marker& marker = m_markers[i];
        // Only the two area kinds are given the object's heading; the others get 0.
        const bool turned = marker.m_kind == EHudElementKind_Area || marker.m_kind == EHudElementKind_PoliceArea;
        HudElementRecord element = HudElementRecord::Make(marker.m_kind, marker.m_object->GetMarkerPosition(),
                                                          turned ? marker.m_object->GetMarkerHeading() : 0.0f);
        if (marker.m_kind == EHudElementKind_Area)
            element.m_area.m_flags = 1;
        else if (marker.m_kind == EHudElementKind_Icon)
            element.m_icon.m_routeArrow = marker.m_value;
        screen.SubmitElement(element);
    }
}

int32_t BlipManager::BuildMarkerRequests(DrawRequest (&out)[kMostBlips]) const
{
    // Counts requests rather than blips, so skipped blips leave no gaps. It can't pass
    // m_blipCount, which AddBlip keeps within the array's size.
    int32_t count = 0;
    for (int32_t i = 0; i < m_blipCount; ++i)
    {
        const Blip& blip = m_blips[i];
        Vector4 position;
        // A negative icon means no model. MarkerPosition comes last because it fills position,
        // which is used only when all three tests let the blip through.
        if (blip.m_visibility == Blip::EVisibility_NoMarker || blip.m_icon < 0 || !MarkerPosition(blip, position))
            continue;
        DrawRequest& request = out[count++];
        request = DrawRequest{};
        request.m_world = Matrix44::TurnAboutY(blip.m_spin != 0 ? blip.m_elapsed : 0.0f);
        // Must follow the turn, which assigns the whole matrix and would overwrite the position.
        request.m_world.m_rows[3] = position;
        // Splits the id into its low 10 bits and the rest, and moves the rest up to bit 16: 5123
        // is 5 * 1024 + 3, giving 0x50003.
        request.m_handle = uint32_t(blip.m_icon >> 10) << 16 | uint32_t(blip.m_icon & 0x3FF);
        request.m_occluderMask = kAllRooms;
        request.m_flags = DrawRequestFlags::kLowDetail;
        request.m_alpha = 1.0f;
    }
    return count;
}

void BlipManager::DrawWorldMarkers(RenderView& view)
{
    DrawRequest requests[kMostBlips];
    const int32_t count = BuildMarkerRequests(requests);
    for (int32_t i = 0; i < count; ++i)
        view.DrawModel(requests[i]);
    // Marker objects draw themselves and have no visibility setting here, so each listed one is
    // asked on every call.
    for (int32_t i = 0; i < m_markerCount; ++i)
        m_markers[i].m_object->DrawMarker(view);
}

static const StaticRegistration s_registration{
    [] { RegisterService(&CreateOnHeap<BlipManager, BlipManagerService>, EWorldService_BlipManager); }};
