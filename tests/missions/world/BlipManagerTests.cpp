// The blip manager: blips added and removed by activity, radar elements by actor type, world
// markers and their spin, the capacities; the objective node's icon table.
#include "core/maths/PositionedObject.h"
#include "missions/nodes/hud/ObjectiveControlNode.h"
#include "missions/world/BlipManager.h"
#include "render/services/DrawRequest.h"
#include "ui/hud/HudElementRecord.h"
#include "ui/hud/HudScreen.h"
#include "world/EntityInstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
/// A body at a place, facing a heading.
class PlacedBody final : public PositionedObject
{
public:
    void GetPosition(Vector4& out) const override { out = m_position; }
    float GetHeading() const override { return m_heading; }
    float GetHeight() const override { return 1.4f; }
    Vector4 m_position{10.0f, 0.5f, 20.0f, 1.0f};
    float m_heading = 0.75f;
};

/// An actor of a type whose world object (a body, or a point) may or may not be there yet.
class BlipActor final : public PlacedPointSource, private LocatableInterface
{
public:
    explicit BlipActor(uint32_t type) : m_type(type) {}
    uint32_t GetTypeId() const override { return m_type; }
    // While m_inWorld is false both kinds answer null, which is how a test gets an actor whose
    // world object is not there yet. The cast to LocatableInterface comes before the conversion to
    // void*: a caller casts the result back to that interface, and the bare this pointer could be
    // the address of another base.
    void* QueryInterface(int32_t kind) override
    {
        if (kind == EInterfaceKind_Positioned)
            return m_inWorld ? &m_body : nullptr;
        if (kind == EInterfaceKind_Locatable)
            return m_inWorld ? static_cast<LocatableInterface*>(this) : nullptr;
        return nullptr;
    }
    Vector4 GetPoint() const override { return m_body.m_position; }
    using LocatableInterface::GetPoint;
    PlacedBody m_body;
    bool m_inWorld = true;

private:
    Vector4 GetPosition() const override { return m_body.m_position; }
    uint32_t m_type;
};

// The colour is red 1.0 and green 0.5, which the element tests meet again as the bytes 255 and
// 127. The blip keeps the actor's address, so the actor must outlive its use by the manager.
Blip BlipOn(EntityInstance& actor, int32_t displayType = 1, int32_t visibility = 0)
{
    Blip blip;
    blip.m_actor = &actor;
    blip.m_activity = Blip::EActivity_Add;
    blip.m_displayType = displayType;
    blip.m_visibility = visibility;
    blip.m_icon = 79;
    blip.m_colour[0] = 1.0f;
    blip.m_colour[1] = 0.5f;
    return blip;
}

// Each call emits into a screen of its own, so nothing is left over from an earlier frame.
// Elements are read by index until GetElementAt fails, and those of a kind up to
// EHudElementKind_Player are dropped, so the result depends on the order of the kind values. A
// call also counts as one radar frame: the spin test calls this just to let time pass.
std::vector<HudElementRecord> Emitted(BlipManager& blips)
{
    HudScreen screen;
    blips.EmitBlips(screen);
    std::vector<HudElementRecord> elements;
    HudElementRecord element;
    for (int32_t n = 0; screen.GetElementAt(n, element); ++n)
        if (element.m_kind > EHudElementKind_Player)
            elements.push_back(element);
    return elements;
}

// The array has room for the largest number of blips the manager holds. Unlike Emitted, this goes
// through a const manager and is used only for the count.
int32_t Markers(const BlipManager& blips)
{
    DrawRequest requests[BlipManager::kMostBlips];
    return blips.BuildMarkerRequests(requests);
}
} // namespace

TEST(BlipManager, ActivityOneKeepsAnExistingBlipAndActivityTwoRemovesIt)
{
    BlipManager blips;
    blips.Initialise();
    BlipActor car(EEntityTypeId_Vehicle);
    Blip first = BlipOn(car);
    first.m_icon = 11;
    blips.AddBlip(first, false);
    // The second blip is for the same actor but has another icon, so keeping the old blip can be
    // told from replacing it, which would leave the count at 1 as well.
    Blip again = BlipOn(car);
    again.m_icon = 22;
    blips.AddBlip(again, false);
    ASSERT_EQ(blips.GetBlipCount(), 1);
    EXPECT_EQ(blips.GetBlip(0).m_icon, 11) << "the first blip stays as it was";

    // Removal goes through AddBlip too: the activity field decides what the call does and the
    // actor says whose blip is meant.
    Blip remove = BlipOn(car);
    remove.m_activity = Blip::EActivity_Remove;
    blips.AddBlip(remove, false);
    EXPECT_EQ(blips.GetBlipCount(), 0);
    // Removing from an actor without a blip adds nothing.
    blips.AddBlip(remove, false);
    EXPECT_EQ(blips.GetBlipCount(), 0);
}

TEST(BlipManager, VisibilityTwoDrawsOnlyTheMarkerAndThreeOnlyTheElement)
{
    BlipActor markerOnly(EEntityTypeId_Point);
    BlipActor elementOnly(EEntityTypeId_Point);
    // Each tuple holds the actor, the visibility, then the expected numbers of elements and
    // markers. The element counts are unsigned to match size(), the marker counts signed to match
    // Markers.
    for (const auto& [actor, visibility, elements, markers] :
         {std::tuple{&markerOnly, 2, 0u, 1}, std::tuple{&elementOnly, 3, 1u, 0}})
    {
        // A new manager for each case keeps the first actor's blip out of the second case's
        // counts.
        BlipManager blips;
        blips.Initialise();
        blips.AddBlip(BlipOn(*actor, 1, visibility), false);
        EXPECT_EQ(Emitted(blips).size(), elements) << "visibility " << visibility;
        EXPECT_EQ(Markers(blips), markers) << "visibility " << visibility;
    }
}

TEST(BlipManager, ASpinningMarkerTurnsOneRadianInAHundredAndTwentyRadarFrames)
{
    BlipManager blips;
    blips.Initialise();
    BlipActor point(EEntityTypeId_Point);
    Blip blip = BlipOn(point, 2);
    blip.m_spin = 1;
    blip.m_markerHeight = 1.5f;
    blips.AddBlip(blip, false);
    // The angle moves on when blips are emitted, not when marker requests are built, so the
    // elements are thrown away here. One radian over 120 calls is 1/120 of a radian a call.
    for (int32_t frame = 0; frame < 120; ++frame)
        (void)Emitted(blips);
    DrawRequest requests[BlipManager::kMostBlips];
    ASSERT_EQ(blips.BuildMarkerRequests(requests), 1);
    const Matrix44& turned = requests[0].m_world;
    // Row 0 is the turned x axis, so the angle comes from its z and x. This line fixes the
    // direction of the turn as well as its size: the angle must be -1, not +1.
    EXPECT_NEAR(std::atan2(turned.m_rows[0].z, turned.m_rows[0].x), -1.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(std::atan2(turned.m_rows[0].z, turned.m_rows[0].x)), 1.0f, 1e-3f);
    EXPECT_FLOAT_EQ(turned.m_rows[3].y, 0.5f + 1.5f) << "1.5 above the point";
}

TEST(BlipManager, ElementsFollowTheActorsType)
{
    BlipActor car(EEntityTypeId_Vehicle);
    BlipActor special(EEntityTypeId_Vehicle);
    BlipActor greenPoint(EEntityTypeId_Point);
    BlipActor dropPoint(EEntityTypeId_Point);
    BlipActor notYet(EEntityTypeId_Vehicle);
    // The blip of this actor is still accepted by AddBlip. It is at emission that it yields
    // nothing, as the actor answers null for its world object.
    notYet.m_inWorld = false;
    BlipManager blips;
    blips.Initialise();
    blips.AddBlip(BlipOn(car), false);
    Blip specialLook = BlipOn(special);
    specialLook.m_specialLook = 1;
    blips.AddBlip(specialLook, false);
    blips.AddBlip(BlipOn(greenPoint, 11), false);
    blips.AddBlip(BlipOn(dropPoint, 5), false);
    blips.AddBlip(BlipOn(notYet), false);

    const std::vector<HudElementRecord> elements = Emitted(blips);
    ASSERT_EQ(elements.size(), 4u) << "none for the vehicle not in the world yet";
    // The screen keeps its elements in its own order of priority.
    const auto ofKind = [&elements](int32_t kind) {
        const HudElementRecord* found = nullptr;
        for (const HudElementRecord& element : elements)
            if (element.m_kind == kind)
                found = found == nullptr ? &element : nullptr;
        return found;
    };
    const HudElementRecord* const vehicle = ofKind(EHudElementKind_Vehicle);
    ASSERT_NE(vehicle, nullptr);
    // The heading can only come from the PlacedBody handed out for EInterfaceKind_Positioned, as
    // the actor's locatable side gives a position alone.
    EXPECT_FLOAT_EQ(vehicle->m_heading, 0.75f);
    EXPECT_FLOAT_EQ(vehicle->m_position.x, 10.0f);
    EXPECT_EQ(vehicle->m_vehicle.m_colour.m_rgba[0], 255);
    // Half of 255 is 127.5, and the conversion to a byte drops the fraction.
    EXPECT_EQ(vehicle->m_vehicle.m_colour.m_rgba[1], 127);
    EXPECT_EQ(vehicle->m_vehicle.m_colour.m_rgba[3], 255);
    const HudElementRecord* const area = ofKind(EHudElementKind_Area);
    ASSERT_NE(area, nullptr) << "the special look";
    EXPECT_EQ(area->m_area.m_flags, 1u) << "subtype 1";
    EXPECT_NE(ofKind(EHudElementKind_Green), nullptr) << "a point of display type 11";
    const HudElementRecord* const icon = ofKind(EHudElementKind_Icon);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->m_icon.m_icon, 1) << "display type 5: subtype 1";
    EXPECT_EQ(Markers(blips), 4) << "the vehicle not in the world has no marker either";
}

TEST(BlipManager, ThirtyThreeBlipsAndFullTargetListsKeepWhatTheyHave)
{
    BlipManager blips;
    blips.Initialise();
    // One actor more than the capacity, all made before the first blip is added. The manager is
    // given their addresses, so the vector must not grow afterwards.
    std::vector<BlipActor> actors(BlipManager::kMostBlips + 1, BlipActor(EEntityTypeId_Point));
    for (BlipActor& actor : actors)
        blips.AddBlip(BlipOn(actor), false);
    EXPECT_EQ(blips.GetBlipCount(), BlipManager::kMostBlips);
    // The blip that finds the manager full is dropped, and no older one makes way for it.
    EXPECT_EQ(blips.FindBlip(&actors.back()), nullptr);

    int objects[40] = {};
    for (int& object : objects)
    {
        // Both kinds get the same 40 addresses, yet their lists have limits of their own: the
        // props stop at 32 and drop the last eight, while the police units keep one.
        blips.AddTarget(BlipManagerService::ETargetKind_Prop, &object, nullptr);
        blips.AddTarget(BlipManagerService::ETargetKind_PoliceUnit, &object, nullptr);
    }
    EXPECT_EQ(blips.GetTargetCount(2), 32u);
    EXPECT_EQ(blips.GetTargetCount(3), 1u);
    // The first object was added while there was room, so it is in the list and its removal takes
    // 32 down to 31.
    blips.RemoveTarget(BlipManagerService::ETargetKind_Prop, &objects[0]);
    EXPECT_EQ(blips.GetTargetCount(2), 31u);
}

TEST(BlipManager, AnObjectAddedTwiceHasOneEntryAndOneRemovalTakesIt)
{
    BlipManager blips;
    blips.Initialise();
    int object = 0;
    int other = 0;
    // Three adds of one address must leave one entry. If each were stored, the count after the
    // other object would be 4 instead of 2, and the single removal below would leave stale entries
    // behind.
    for (int time = 0; time < 3; ++time)
        blips.AddTarget(BlipManagerService::ETargetKind_Prop, &object, nullptr);
    blips.AddTarget(BlipManagerService::ETargetKind_Prop, &other, nullptr);
    EXPECT_EQ(blips.GetTargetCount(2), 2u);
    blips.RemoveTarget(BlipManagerService::ETargetKind_Prop, &object);
    EXPECT_EQ(blips.GetTargetCount(2), 1u);
}

TEST(ObjectiveControlNode, DisplayTypesGiveTheirIcons)
{
    struct Row
    {
        int32_t m_displayType;
        uint32_t m_actorType;
        int32_t m_code;
        bool m_spin;
        float m_height;
        bool m_special;
    };
    // Display type 1 comes three times because the actor type decides there: a vehicle and a
    // pickup share code 79 but differ in height, and a point gets 82. The types 2, 5 and 28 are
    // the ones that spin, at height 1.5. Type 25 shares code 82 with type 9 and differs by the
    // special flag alone.
    const Row rows[] = {
        {1, EEntityTypeId_Vehicle, 79, false, 0.0f, false}, {1, EEntityTypeId_Pickup, 79, false, 1.0f, false},
        {1, EEntityTypeId_Point, 82, false, 0.0f, false},   {2, EEntityTypeId_Point, 30, true, 1.5f, false},
        {5, EEntityTypeId_Point, 32, true, 1.5f, false},    {28, EEntityTypeId_Point, 98, true, 1.5f, false},
        {16, EEntityTypeId_Point, 78, false, 0.0f, false},  {22, EEntityTypeId_Point, 80, false, 0.0f, false},
        {25, EEntityTypeId_Point, 82, false, 0.0f, true},   {9, EEntityTypeId_Point, 82, false, 0.0f, false},
    };
    for (const Row& row : rows)
    {
        const ObjectiveControlNode::Icon icon =
            ObjectiveControlNode::IconOfDisplayType(row.m_displayType, row.m_actorType);
        EXPECT_EQ(icon.m_code, row.m_code) << "display type " << row.m_displayType;
        EXPECT_EQ(icon.m_spin, row.m_spin) << "display type " << row.m_displayType;
        EXPECT_FLOAT_EQ(icon.m_height, row.m_height) << "display type " << row.m_displayType;
        EXPECT_EQ(icon.m_special, row.m_special) << "display type " << row.m_displayType;
    }
}

TEST(BlipManager, TheObjectivesValueByteSaysWhetherTheMapTakesItsColour)
{
    // The value byte (the objective's flags bit 16) lands on the element's colour-given byte: the
    // colour is the map's to take only with it set.
    for (const uint8_t value : {uint8_t(0), uint8_t(1)})
    {
        BlipActor car(EEntityTypeId_Vehicle);
        BlipActor point(EEntityTypeId_Point);
        BlipManager blips;
        blips.Initialise();
        Blip onCar = BlipOn(car);
        onCar.m_flagValue = value;
        // Display type 5 makes the point an icon element while the car gives a vehicle element, so
        // the byte is checked on two kinds that each store a colour.
        Blip onPoint = BlipOn(point, 5);
        onPoint.m_flagValue = value;
        blips.AddBlip(onCar, false);
        blips.AddBlip(onPoint, false);
        const std::vector<HudElementRecord> elements = Emitted(blips);
        ASSERT_EQ(elements.size(), 2u);
        for (const HudElementRecord& element : elements)
        {
            // This must be an assertion that ends the test, as the next lines read through the
            // pointer.
            ASSERT_NE(element.GetColour(), nullptr) << element.m_kind;
            EXPECT_EQ(element.GetColour()->m_given, value) << element.m_kind;
            EXPECT_EQ(element.GetColour()->m_rgba[0], 255) << "the colour is there either way";
        }
    }
}
