/*
 * Keeps the first requester's picture description and passes each notification to the one
 * listener, when set.
 */
#include "render/ScreenCapture.h"

void* ScreenCapture::GetTexture(const ScreenCaptureDescriptor& descriptor)
{
    if (!m_descriptorTaken)
    {
        m_descriptor = descriptor;
        m_descriptorTaken = true;
    }
    return nullptr;
}

void ScreenCapture::Notify()
{
    if (m_listener != nullptr)
        m_listener->OnCaptureFrame(*this);
}
