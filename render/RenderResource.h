#pragma once

#include <cstdint>

class SpoolableRenderResource;

/// Hears of every frame a dynamic render resource lives through.
class RenderResourceListener
{
public:
    virtual ~RenderResourceListener() = default;
    virtual void OnRenderResourceFrame(SpoolableRenderResource& resource) = 0;
};

/// A render resource made by the renderer and notified once per frame. Its creation, upload and
/// release of device objects join it with the spooling state machine; this holds its kind, the
/// listener and the frame notification.
class SpoolableRenderResource
{
public:
    /// Kinds: 0 static, 1 and 2 dynamic (their listener hears of every frame).
    static constexpr uint32_t kTypeStatic = 0;
    static constexpr uint32_t kTypeDynamicVertices = 1;
    static constexpr uint32_t kTypeDynamicIndices = 2;

    virtual ~SpoolableRenderResource() = default;

    virtual void Initialise(uint32_t type, uintptr_t parameter)
    {
        m_type = type;
        m_parameter = parameter;
    }
    /// Gives up the device objects; the renderer deletes the resource afterwards.
    virtual void Release() { m_listener = nullptr; }
    /// The per-frame notification: a dynamic resource calls its listener.
    void NotifyFrame()
    {
        if ((m_type == kTypeDynamicVertices || m_type == kTypeDynamicIndices) && m_listener != nullptr)
            m_listener->OnRenderResourceFrame(*this);
    }

    void SetListener(RenderResourceListener* listener) { m_listener = listener; }
    uint32_t GetType() const { return m_type; }
    uintptr_t GetParameter() const { return m_parameter; }

private:
    uint32_t m_type = kTypeStatic;
    uintptr_t m_parameter = 0;
    RenderResourceListener* m_listener = nullptr;
};
