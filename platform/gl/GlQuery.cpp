/*
 * Counts the samples that pass the depth test between a Begin and an End, and gives the number
 * once OpenGL has it. The query moves from idle to counting to ended, and a new Begin starts the
 * round again. The shared link records which query is counting, so that two never overlap, and
 * whether the device still lives; without it no call here reaches OpenGL.
 */
#include "platform/gl/GlQuery.h"

#include <epoxy/gl.h>

GlQuery::GlQuery(std::shared_ptr<GlDeviceLink> link) : m_link(std::move(link))
{
    glGenQueries(1, &m_name);
}

GlQuery::~GlQuery()
{
    if (!m_link->m_alive)
    {
        return;
    }
    // A query destroyed while counting is ended first, which frees the target for others and
    // leaves no dangling pointer in the link.
    if (m_link->m_activeQuery == this)
    {
        glEndQuery(GL_SAMPLES_PASSED);
        m_link->m_activeQuery = nullptr;
    }
    glDeleteQueries(1, &m_name);
}

DeviceResult GlQuery::Issue(EQueryIssue issue)
{
    if (!m_link->m_alive)
    {
        return kDeviceLost;
    }
    if (issue == EQueryIssue_Begin)
    {
        // OpenGL refuses a Begin while the target is active, so the running count is ended and
        // dropped before the new one starts.
        if (m_link->m_activeQuery == this)
        {
            glEndQuery(GL_SAMPLES_PASSED);
        }
        else if (m_link->m_activeQuery != nullptr)
        {
            return kDeviceInvalidCall;
        }
        glBeginQuery(GL_SAMPLES_PASSED, m_name);
        m_link->m_activeQuery = this;
        m_state = EState_Counting;
        return kDeviceOk;
    }
    if (issue == EQueryIssue_End)
    {
        // This refuses an End without a Begin as well as a second End in a row.
        if (m_state != EState_Counting)
        {
            return kDeviceInvalidCall;
        }
        glEndQuery(GL_SAMPLES_PASSED);
        m_link->m_activeQuery = nullptr;
        m_state = EState_Ended;
        return kDeviceOk;
    }
    return kDeviceInvalidCall;
}

DeviceResult GlQuery::GetData(uint32_t& samples)
{
    if (!m_link->m_alive)
    {
        return kDeviceLost;
    }
    if (m_state == EState_Counting)
    {
        return kDeviceFalse;
    }
    if (m_state != EState_Ended)
    {
        return kDeviceInvalidCall;
    }
    // Asking for GL_QUERY_RESULT too early would block until the GPU is done, so availability is
    // asked first. Until then `samples` is left untouched.
    GLuint available = GL_FALSE;
    glGetQueryObjectuiv(m_name, GL_QUERY_RESULT_AVAILABLE, &available);
    if (available == GL_FALSE)
    {
        return kDeviceFalse;
    }
    GLuint count = 0;
    glGetQueryObjectuiv(m_name, GL_QUERY_RESULT, &count);
    samples = count;
    return kDeviceOk;
}
