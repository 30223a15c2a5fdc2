#include "physics/world/ContactReport.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorldHooks.h"

#include <utility>

namespace
{
void TellOwner(PhysicsBody* self, PhysicsBody* other, ContactReport& report, const Vector4& impulse)
{
    if (self == nullptr || self->m_owner == nullptr)
    {
        return;
    }
    if (ContactListener* const listener = self->m_owner->GetContactListener())
    {
        listener->OnContact(self, other, report, impulse);
    }
}
} // namespace

void NotifyContactOwners(PhysicsBody* bodyA, PhysicsBody* bodyB, ContactReport& report, const Vector4& impulse)
{
    TellOwner(bodyA, bodyB, report, impulse);
    if (bodyB == nullptr || bodyB->m_owner == nullptr)
    {
        return;
    }
    // B's owner reads its own half first; the frames, the relative velocity and the flags stay as they are.
    std::swap(report.m_a, report.m_b);
    TellOwner(bodyB, bodyA, report, impulse);
    std::swap(report.m_a, report.m_b);
}
