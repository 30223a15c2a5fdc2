#pragma once

#include "platform/gl/GlDeviceLink.h"
#include "platform/graphics/DeviceQuery.h"

#include <memory>

/// An occlusion query over GL_SAMPLES_PASSED. GetData polls for the result and never waits.
class GlQuery final : public DeviceQuery
{
public:
    explicit GlQuery(std::shared_ptr<GlDeviceLink> link);

    /// Begin while another query is counting is an InvalidCall (OpenGL counts one at a time);
    /// Begin on this query while it counts starts it again.
    DeviceResult Issue(EQueryIssue issue) override;
    /// InvalidCall for a query never ended.
    DeviceResult GetData(uint32_t& samples) override;

private:
    enum EState
    {
        EState_Idle,
        EState_Counting,
        EState_Ended,
    };

    ~GlQuery() override;

    std::shared_ptr<GlDeviceLink> m_link;
    uint32_t m_name = 0;
    EState m_state = EState_Idle;
};
