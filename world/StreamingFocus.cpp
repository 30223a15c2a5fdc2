/*
 * Moves one stream viewer over the ground plane: AddViewer attaches it, Follow and Update keep it
 * on the followed object, PlaceAt sets it by hand and Shutdown detaches it.
 */
#include "world/StreamingFocus.h"

#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "core/maths/PositionedObject.h"

StreamingFocus::~StreamingFocus()
{
    m_viewer.Detach();
}

void StreamingFocus::AddViewer(const PositionedObject* object)
{
    const Vector4 position = object != nullptr ? object->GetPositionValue() : Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    m_viewer.Attach(position.x, position.z, 0.0f, 0.0f, kViewerSpeed, true);
}

void StreamingFocus::Follow(const PositionedObject* object)
{
    // Only the pointer is kept, so Follow must be called with null before the object is destroyed.
    m_followed = object;
    if (object != nullptr)
    {
        const Vector4 position = object->GetPositionValue();
        m_viewer.SetPosition(position.x, position.z);
    }
}

void StreamingFocus::Update()
{
    if (m_followed == nullptr)
        return;
    const Vector4 position = m_followed->GetPositionValue();
    m_viewer.SetPosition(position.x, position.z);
}

void StreamingFocus::PlaceAt(float x, float z)
{
    // While an object is followed, the next Update overwrites this position.
    m_viewer.SetPosition(x, z);
}

void StreamingFocus::Shutdown()
{
    m_viewer.Detach();
    m_followed = nullptr;
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<StreamingFocus>, EService_StreamingFocus);
}};
