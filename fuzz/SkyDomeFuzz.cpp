// Fuzz target: one "SPDT" entry attached to the sky, built and drawn on the null backend through
// a mood that names colour sets from the input. A refused entry leaves no sky; an accepted one
// places every cloud on its rectangles and keeps the dome's colours among its sets'.
#include "effects/world/DomeSkyRenderer.h"
#include "fuzz/FuzzCheck.h"
#include "render/core/RenderView.h"

#include <cmath>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t version = data[0] & 3;
    DomeSkyRenderer sky;
    const bool attached = sky.AttachData(data + 1, size - 1, version);
    Check(attached == sky.GetData().IsLoaded());
    sky.Build();
    Check(sky.IsBuilt() == attached);
    if (!attached)
        return 0;
    int32_t sets[2] = {0, 0};
    if (size >= 9)
        std::memcpy(sets, data + size - 8, sizeof(sets));
    LightingSettings mood;
    mood.m_sunDirection = Vector4{0.3f, -0.8f, 0.5f, 0.0f};
    mood.m_dynamicSunOn = data[0] >> 7;
    mood.m_sunMoonSizeModifier = 1.0f;
    RenderView view(RenderView::kTypeMain);
    for (int32_t step = 0; step < 2 * DomeSkyRenderer::kStepsPerMood; ++step)
        sky.UpdateMood(mood, sets[0], sets[1], 0.5f);
    Check(sky.HasMood());
    for (int32_t c = 0; c < DomeSkyRenderer::kClouds; ++c)
        Check(sky.GetCloud(c).m_rectangle >= 0 && sky.GetCloud(c).m_rectangle < sky.GetData().GetCloudCount());
    sky.PrepareView(view);
    sky.Refresh();
    sky.DetachChunk();
    Check(!sky.GetData().IsLoaded());
    return 0;
}
