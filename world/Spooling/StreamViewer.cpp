/*
 * Holds a viewer's current and requested position and radius, and its membership in a streamer.
 * The setters write only the requested values, and Update copies them into the ones the getters
 * return. AttachTo sets both at once.
 */
#include "world/Spooling/StreamViewer.h"

#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "world/Spooling/CityStreamer.h"

#include <algorithm>

StreamViewer::~StreamViewer()
{
    if (m_streamer != nullptr)
        Detach();
}

void StreamViewer::Attach(float x, float z, float, float, float speed, bool main)
{
    AttachTo(GetService<CityStreamer>(EWorldService_CityStreamer), x, z, speed, main);
}

void StreamViewer::AttachTo(CityStreamer* streamer, float x, float z, float speed, bool main)
{
    if (m_streamer != nullptr)
        Detach();
    m_x = m_targetX = x;
    m_z = m_targetZ = z;
    m_radius = m_requestedRadius = kAttachedRadius;
    m_speed = std::max(speed, kMinSpeed);
    m_active = true;
    // The streamer is kept only if it accepts the viewer, so Detach and the destructor never
    // remove one that was not added.
    if (streamer != nullptr && streamer->AddViewer(this, main))
        m_streamer = streamer;
}

void StreamViewer::Detach()
{
    if (m_streamer != nullptr)
        m_streamer->RemoveViewer(this);
    m_streamer = nullptr;
    m_active = false;
}

void StreamViewer::SetPosition(float x, float z)
{
    m_targetX = x;
    m_targetZ = z;
}

void StreamViewer::SetRadius(float radius)
{
    m_requestedRadius = radius;
}

void StreamViewer::GetPosition(float& x, float& z) const
{
    x = m_x;
    z = m_z;
}

void StreamViewer::Clear()
{
    m_x = m_z = m_targetX = m_targetZ = 0.0f;
    m_active = false;
}

void StreamViewer::Update()
{
    const float dx = m_targetX - m_x;
    const float dz = m_targetZ - m_z;
    // Has to run before the copy below, since the streamer is given the old position. Squares are
    // compared: a move of (400, 400) gives 320000 against 294849 and is a jump, (300, 400) gives
    // 250000 and is not.
    if (dx * dx + dz * dz > kJumpDistance * kJumpDistance && m_streamer != nullptr)
        m_streamer->ResetWindowPriorities(m_x, m_z);
    m_x = m_targetX;
    m_z = m_targetZ;
    m_radius = m_requestedRadius;
}

static const StaticRegistration s_registration{[] {
    RegisterObjectType(&CreateOnHeap<StreamViewer>, EObjectType_StreamViewer);
}};
