#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

class DynamicVertexBuffer;
class RenderView;
struct DynamicVertex;
struct Matrix44;
struct TargetRef;

/// The aiming brackets: four lock-on markers, used in turn, that zoom onto a target as they fade
/// in, and two markers on the current lock targets. Each marker is three bracket pieces about its
/// centre, facing the camera, drawn from one dynamic vertex buffer. Main thread only.
class TargetMarkers
{
public:
    static constexpr int32_t kMarkerCount = 6;
    static constexpr int32_t kLockOnMarkers = 4;
    static constexpr uint32_t kVertexCount = 144;
    static constexpr uint32_t kVerticesPerMarker = 18;
    /// Picture 14 of the built-in effects' group.
    static constexpr uint32_t kTexture = 0x3B0000 + 14;
    /// A marker's scale when it starts, and the next lock-on marker's while a lock target shows.
    static constexpr float kStartScale = 8.0f;
    static constexpr float kLockScale = 12.0f;
    /// No marker comes nearer to the camera than this.
    static constexpr float kNearest = 4.5f;
    /// A target this near the camera gives no direction: its marker is not drawn.
    static constexpr float kLeastDistance = 0.00001f;
    static constexpr float kFirstLockSpin = 1.571f;
    static constexpr float kSecondLockSpin = 4.713f;

    enum EState : int32_t
    {
        EState_ZoomingIn = 0,
        EState_Held = 1,
        EState_FadingOut = 2,
        EState_Off = 3,
        EState_FirstLockTarget = 4,
        EState_SecondLockTarget = 5,
    };

    struct Marker
    {
        Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
        float m_size = 0.0f;
        float m_scale = kStartScale;
        float m_spin = 0.0f;
        float m_alpha = 0.0f;
        float m_progress = 0.0f;
        TargetRef* m_target = nullptr;
        int32_t m_state = EState_Off;
    };

    TargetMarkers() = default;
    /// Release.
    ~TargetMarkers();
    TargetMarkers(const TargetMarkers&) = delete;
    TargetMarkers& operator=(const TargetMarkers&) = delete;

    /// Takes the buffer from the dynamic buffer table (none without one: nothing is drawn); every
    /// marker off, enabled.
    void Initialise();
    void Release();
    /// The next lock-on marker starts zooming onto the target.
    void AddMarker(TargetRef* target);
    /// The two lock targets; a marker without one is off.
    void SetLockTargets(TargetRef* first, TargetRef* second);
    /// Every lock-on marker zooming or held fades out.
    void FadeOutAll();
    /// From yellow (0) towards red (1).
    void SetPrimaryAlpha(float value) { m_colourFactor = value; }
    /// Multiplies the lock-on markers' alpha while below 1.
    void SetSecondaryAlpha(float value) { m_fadeFactor = value; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    /// One tick.
    void Update();
    /// The markers' brackets facing the view's camera, with an identity world matrix.
    void Draw(RenderView& view);
    /// Writes the brackets of the markers shown, facing the camera (rows 0-2 its axes, row 3 its
    /// position); answers the vertex count.
    uint32_t WriteVertices(const Matrix44& camera, DynamicVertex* out);

    const Marker& GetMarker(int32_t index) const { return m_markers[index]; }
    int32_t GetLastAdded() const { return m_lastAdded; }
    int32_t GetNextLockOn() const { return m_nextLockOn; }
    const DynamicVertexBuffer* GetBuffer() const { return m_buffer; }

private:
    /// Position and size from the marker's target.
    void Follow(Marker& marker);

    DynamicVertexBuffer* m_buffer = nullptr;
    Marker m_markers[kMarkerCount];
    int32_t m_lastAdded = 0;
    int32_t m_nextLockOn = 0;
    float m_colourFactor = 0.0f;
    float m_fadeFactor = 1.0f;
    bool m_enabled = true;
};
