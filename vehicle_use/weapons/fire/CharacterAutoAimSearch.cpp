// The characters' auto-aim searches run on the auto-aim: a seated shooter looks within its seat's
// window, one on foot within the cone ahead of the camera. The target the player aims at is marked
// on the overlays.
#include "characters/Character.h"
#include "core/maths/Matrix44.h"
#include "core/registry/ServiceTable.h"
#include "ui/hud/OverlayManager.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "vehicle_use/weapons/fire/AutoAim.h"

namespace
{
bool SearchForShooter(const Vector4& eye, const Vector4& cameraPosition, const Vector4& cameraForward,
                      const AimWindow* window, const Matrix44& seat, const VehicleBody* vehicle, int32_t ownerList,
                      TargetRef& out)
{
    AutoAim autoAim;
    autoAim.SetOwnerList(ownerList);
    if (window != nullptr)
        return autoAim.SelectInWindow(eye, seat.m_rows[2], seat.m_rows[1], cameraPosition, cameraForward, *window, out,
                                      vehicle);
    return autoAim.SelectInCone(eye, cameraForward, out);
}

void DrawAimMarker(RenderView& view, const Vector4& point)
{
    if (auto* overlays = GetService<OverlayManager>(EService_OverlayManager))
        overlays->DrawTargetMarker(view, point, nullptr, false);
}

struct AutoAimSearchInstaller
{
    AutoAimSearchInstaller()
    {
        Character::SetAutoAimSearch(SearchForShooter);
        Character::SetAimMarkerDrawer(DrawAimMarker);
    }
};
const AutoAimSearchInstaller s_installer;
} // namespace
