#pragma once

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"
#include "world/Spooling/StreamViewer.h"

class PositionedObject;

/// Service 185: owns the main stream viewer and moves it to what it follows (the player object)
/// every world step; respawn and teleport put it at a place of their own.
class StreamingFocus
{
public:
    /// The main viewer's speed: the arrival times of the city around the player are distances at
    /// this speed.
    static constexpr float kViewerSpeed = 40.0f;

    /// Detaches the viewer.
    virtual ~StreamingFocus();
    /// Attaches the viewer to the city streamer as the main viewer at the object's position (the
    /// origin without one).
    virtual void AddViewer(const PositionedObject* object);
    /// Puts the viewer at the object's position and follows it from now on; null forgets it.
    virtual void Follow(const PositionedObject* object);
    /// The per-step move: while following, the viewer goes to the followed object.
    virtual void Update();
    /// Puts the viewer at a ground position.
    virtual void PlaceAt(float x, float z);
    /// Detaches the viewer from the streamer (the level is being left).
    virtual void Shutdown();

    bool HasViewer() const { return m_viewer.IsActive(); }
    const PositionedObject* GetFollowed() const { return m_followed; }
    const StreamViewer& GetViewer() const { return m_viewer; }

private:
    StreamViewer m_viewer;
    const PositionedObject* m_followed = nullptr;
};

TAMSOL_SERVICE_TYPE(EService_StreamingFocus, StreamingFocus);
