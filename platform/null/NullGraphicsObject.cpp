/*
 * Gives an object its id and, if tracked, lists it as live until its destructor logs the end and
 * takes it off the list.
 */
#include "platform/null/NullGraphicsObject.h"

NullGraphicsObject::NullGraphicsObject(std::shared_ptr<NullGraphicsShared> shared, bool tracked)
    : m_shared(std::move(shared)), m_tracked(tracked)
{
    m_objectId = m_shared->NextObjectId();
    if (m_tracked)
        m_shared->Register(this);
}

NullGraphicsObject::~NullGraphicsObject()
{
    if (m_tracked)
    {
        m_shared->GetLog().Record(EGraphicsCall_Destroy, m_objectId, {});
        m_shared->Unregister(this);
    }
}
