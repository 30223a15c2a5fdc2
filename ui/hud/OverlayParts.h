#pragma once

// What the overlay manager makes and drives beside its overlay set: the HUD items (object type 89),
// the HUD screen with its map (object type 90) and the pause menu's map page. Each is made through
// its creator and known to the manager by these operations only.

#include <cstdint>

class HudItemSet;
class HudScreen;
class OverlayManager;
class OverlaySet;
class RenderView;

/// The HUD items built over the overlay set. The creator of object type 89 answers this interface.
class OverlayHudItems
{
public:
    virtual ~OverlayHudItems() = default;
    /// Looks its items up in the set and makes its elements.
    virtual void Build(OverlaySet& overlays) = 0;
    virtual void Reset() = 0;
    /// Once per drawn frame.
    virtual void Update() = 0;
    /// Every frame the HUD view draws, before the overlay set, whatever the show counter says.
    virtual void Draw(RenderView& view, bool mapOverlayActive) = 0;
    /// Deletes its elements; afterwards it is unbuilt.
    virtual void Release() = 0;
    /// The set as the game flow and the missions reach it.
    virtual HudItemSet* GetItemSet() = 0;
};

/// The HUD screen (minimap, map elements, full map). The creator of object type 90 answers this
/// interface.
class OverlayHudScreen
{
public:
    virtual ~OverlayHudScreen() = default;
    /// False when the set or a resource it needs is missing; the manager then lets it go.
    virtual bool Init(OverlaySet& overlays) = 0;
    virtual void Shutdown() = 0;
    virtual void Reset() = 0;
    /// Once per drawn frame, after the frame's map elements were submitted.
    virtual void Update() = 0;
    /// Its own show counter: true adds one, false takes one away.
    virtual void ChangeVisibility(bool show) = 0;
    virtual bool IsVisible() const = 0;
    virtual HudScreen* GetScreen() = 0;
};

/// The pause menu's map page, made with the manager.
class OverlayMapPage
{
public:
    virtual ~OverlayMapPage() = default;
    virtual void Open() = 0;
    virtual void Close() = 0;
    /// Once per frame while the page is open.
    virtual void Update() = 0;
};

/// Makes the map page of a manager; the page's file registers it from its static registration.
using OverlayMapPageCreator = OverlayMapPage* (*)(OverlayManager& owner);
void RegisterOverlayMapPage(OverlayMapPageCreator creator);
OverlayMapPageCreator GetOverlayMapPageCreator();
