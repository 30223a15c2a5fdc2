/*
 * Takes a fresh snapshot on each call by asking the registered city streamer for its main viewer,
 * so a kept copy goes stale once the viewer moves.
 */
#include "world/static/MainViewerArea.h"

#include "core/registry/ServiceTable.h"
#include "world/Spooling/CityStreamer.h"
#include "world/Spooling/StreamViewer.h"

MainViewerArea MainViewerArea::Get()
{
    MainViewerArea area;
    if (const auto* streamer = GetService<CityStreamer>(EWorldService_CityStreamer))
    {
        if (const StreamViewer* viewer = streamer->GetMainViewer())
        {
            viewer->GetPosition(area.m_x, area.m_z);
            area.m_radiusSquared = viewer->GetRadius() * viewer->GetRadius();
        }
    }
    return area;
}
