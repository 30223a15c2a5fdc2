#pragma once

// The mission objectives the player sees: a radar blip for an actor and a marker drawn above it in
// the world, added and removed by the objective nodes; and the lists of mission objects the player
// may aim at, which the proximity list reads.
#include "core/maths/Vector4.h"
#include "core/text/TextRef.h"
#include "world/seams/PresentationSeams.h"

#include <cstdint>

class EntityInstance;
struct DrawRequest;
struct HudElementRecord;

/// One objective on the radar and in the world.
struct Blip
{
    enum EActivity : int32_t
    {
        EActivity_Add = 1,
        EActivity_Remove = 2,
    };
    enum EVisibility : int32_t
    {
        EVisibility_NoRadar = 2,
        EVisibility_NoMarker = 3,
    };

    float m_colour[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    TextRef m_description;
    EntityInstance* m_actor = nullptr;
    /// An id of the mission's id look-up table: the marker's model.
    int32_t m_icon = 0;
    int32_t m_activity = EActivity_Add;
    int32_t m_displayType = 0;
    int32_t m_visibility = 0;
    /// 0 none, 1 shown mission, 2 hidden mission, 3 special.
    int32_t m_markerState = 0;
    uint8_t m_radarOption = 0;
    uint8_t m_specialLook = 0;
    uint8_t m_spin = 0;
    uint8_t m_flagValue = 0;
    /// Seconds of radar frames while it spins.
    float m_elapsed = 0.0f;
    /// Above the actor: 1.5 for spinning markers, 1 for pickups, else 0.
    float m_markerHeight = 0.0f;
};

/// An object of the marker list: where it is, which way it faces, and its own drawing.
class WorldMarkerObject
{
public:
    virtual ~WorldMarkerObject() = default;
    virtual Vector4 GetMarkerPosition() const = 0;
    virtual float GetMarkerHeading() const { return 0.0f; }
    virtual void DrawMarker(RenderView& /*view*/) {}
};

class BlipManager final : public BlipManagerService
{
public:
    static constexpr int32_t kMostBlips = 32;
    static constexpr int32_t kMostMarkers = 32;
    static constexpr uint32_t kListCapacity[4] = {32, 32, 32, 1};
    static constexpr float kSecondsPerRadarFrame = 1.0f / 120.0f;

    void Initialise() override;
    void EmitBlips(HudScreen& screen) override;
    void DrawWorldMarkers(RenderView& view) override;
    uint32_t GetTargetCount(int32_t list) const override;
    TargetableObject* GetTarget(int32_t list, uint32_t n) override;
    /// One entry an object in its kind's list: adding an object already there keeps its one entry.
    void AddTarget(int32_t kind, const void* object, TargetableObject* targetable) override;
    void RemoveTarget(int32_t kind, const void* object) override;

    /// Activity 2 removes the actor's blip; 1 appends it when the actor has none (a 33rd is ignored);
    /// anything else changes nothing.
    void AddBlip(const Blip& blip, bool worldMarkerEffect);
    void RemoveBlip(const EntityInstance* actor);
    const Blip* FindBlip(const EntityInstance* actor) const;
    int32_t GetBlipCount() const { return m_blipCount; }
    const Blip& GetBlip(int32_t n) const { return m_blips[n]; }

    /// The marker list: at most 32 objects, each given as an element of its kind.
    void AddMarker(WorldMarkerObject* object, uint8_t value, int32_t kind);
    void RemoveMarker(const WorldMarkerObject* object);
    int32_t GetMarkerCount() const { return m_markerCount; }

    /// The radar element of a blip by its actor's type; false when the actor has no world object (or
    /// no character) yet. Advances nothing.
    static bool BuildElement(const Blip& blip, HudElementRecord& out);
    /// Where the blip's world marker stands; false when its actor has no world object yet.
    static bool MarkerPosition(const Blip& blip, Vector4& out);
    /// The model draws of the blips' world markers (those shown in the world whose actor is there),
    /// turned by the elapsed time while they spin; answers how many.
    int32_t BuildMarkerRequests(DrawRequest (&out)[kMostBlips]) const;

private:
    struct Target
    {
        const void* m_object = nullptr;
        TargetableObject* m_targetable = nullptr;
    };
    struct Marker
    {
        WorldMarkerObject* m_object = nullptr;
        uint8_t m_value = 0;
        int32_t m_kind = 0;
    };

    static int32_t ListOfKind(int32_t kind);

    Blip m_blips[kMostBlips];
    int32_t m_blipCount = 0;
    Target m_targets[4][32];
    uint32_t m_targetCounts[4] = {};
    Marker m_markers[kMostMarkers];
    int32_t m_markerCount = 0;
};
