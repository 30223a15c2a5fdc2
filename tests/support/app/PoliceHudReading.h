#pragma once

// What the police runs read of the HUD as the player sees it: the heat meter's lit segments and the
// markers of the police cars on the minimap.
#include "ai/pursuit/police/PoliceResponseService.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "tests/support/app/GroundDistance.h"
#include "ui/hud/HudHeatMeter.h"
#include "ui/hud/HudItemSet.h"
#include "ui/hud/HudScreen.h"
#include "ui/hud/OverlayManager.h"

/// The HUD's heat meter has the first segment of a row lit.
inline bool PoliceHeatMeterLit()
{
    auto* const overlays = GetService<OverlayManager>(EService_OverlayManager);
    const HudItemSet* const hud = overlays != nullptr ? overlays->GetHudItemSet() : nullptr;
    const HudHeatMeter* const meter = hud != nullptr ? hud->GetHeatMeter() : nullptr;
    return meter != nullptr && (meter->IsLit(0, 0) || meter->IsLit(1, 0));
}

/// The minimap holds a marker where a police car of the channel-0 group is.
inline bool PoliceCarOnMinimap(const PoliceResponseService& police)
{
    auto* const overlays = GetService<OverlayManager>(EService_OverlayManager);
    const HudScreen* const screen = overlays != nullptr ? overlays->GetHudScreen() : nullptr;
    if (screen == nullptr)
        return false;
    const PoliceResponseGroup& group = police.GetGroup(0);
    for (int32_t n = 0; n < screen->GetElementCount(); ++n)
    {
        HudElementRecord element;
        if (!screen->GetElementAt(n, element) || element.m_kind != EHudElementKind_Area)
            continue;
        for (uint32_t i = 0; i < group.GetVehicleRecordCount(); ++i)
            if (const VehicleBody* vehicle = group.GetVehicleRecord(i)->m_vehicle;
                vehicle != nullptr && GroundDistance(vehicle->GetPositionValue(), element.m_position) < 5.0f)
                return true;
    }
    return false;
}
