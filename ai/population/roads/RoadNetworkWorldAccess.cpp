// The road network as the world frame reaches it: installed at start-up.
#include "ai/population/roads/RoadLitterPatches.h"
#include "ai/population/roads/RoadNetworkLoader.h"
#include "core/registry/StaticRegistration.h"
#include "world/RoadNetworkAccess.h"

namespace
{
// Forwards each call to the road functions, so the world code depends only on the
// RoadNetworkAccess interface and needs no road headers.
class RoadNetworkWorldAccess final : public RoadNetworkAccess
{
public:
    RoadNetwork* Get() override { return GetRoadNetwork(); }
    void Free() override { FreeRoadNetwork(); }
    void OnEnter() override { RoadNetworkOnEnter(); }
    void OnUpdate() override { RoadNetworkOnUpdate(); }
    void OnDraw(RenderView& view) override { RoadNetworkOnDraw(view); }
    uint32_t GatherLitterPatches(const Vector4& point, LitterPatch* out, uint32_t capacity) override
    {
        return GatherRoadLitterPatches(point, out, capacity);
    }
};

// Has static storage because Install is given its address, which has to stay valid after the
// registration has run.
RoadNetworkWorldAccess s_access;
} // namespace

static const StaticRegistration s_registration{[] { RoadNetworkAccess::Install(&s_access); }};
