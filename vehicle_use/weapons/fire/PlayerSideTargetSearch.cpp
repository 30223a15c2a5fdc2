// The player's side candidates come from the auto-aim: the best new target either side of the held
// one, seen from the character's eye along the camera's forward direction.
#include "control/player/PlayerController.h"
#include "core/app/seams/CharacterInterface.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "vehicle_use/weapons/fire/AutoAim.h"

namespace
{
void SearchBesideTarget(const CharacterInterface& character, const TargetRef& current, const Vector4& direction,
                        TargetRef& right, TargetRef& left)
{
    Vector4 eye;
    character.GetEyePoint(eye);
    AutoAim autoAim;
    autoAim.SetOwnerList(character.GetList());
    autoAim.SelectLeftRight(eye, current, current.GetPosition(), direction, right, left);
}

struct SideTargetSearchInstaller
{
    SideTargetSearchInstaller() { PlayerController::SetSideTargetSearch(SearchBesideTarget); }
};
const SideTargetSearchInstaller s_installer;
} // namespace
