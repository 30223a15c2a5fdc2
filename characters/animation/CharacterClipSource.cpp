/*
 * Lists which clip each animation number plays, as constant rows, and hands them out with the era
 * name prefixes. CharacterClipTables::Game passes Rows and RowCount to the table constructor,
 * which copies each accepted row into the eras it names and spells out its number range; the
 * prefix from EraPrefix plus the row's stem becomes the name that the clip key is computed from.
 * Nothing here searches or validates: the choice between a group's own row, the default seats and
 * the generic group is made by the look-ups in CharacterClipTables.
 */
#include "characters/animation/CharacterClipSource.h"

#include <iterator>

namespace
{
// A row marked with this goes into both eras' tables under two different names: the group 8 walk
// row gives ThenGenericCharacterWalk for era 0 and NowGenericCharacterWalk for era 1, so both
// clips have to exist in the content. Both ends of a number range count, so 6 to 22 covers 17
// numbers. Within one cell the first row holding a number wins, which makes row order matter if
// ranges overlap. Group 8's variant 0 covers 0 to 235 without a gap, and the group searches fall
// back on it last; keep it complete when splitting a range.
constexpr int8_t B = CharacterClipSource::kBothEras;

/// The generic group 8 holds every animation number in its unarmed variant 0; variants 1 and 2
/// (one- and two-handed weapons) hold what a weapon changes. Set 10 (the default seats) holds the
/// seated numbers by seat index, unarmed (variant 0) and armed (1). Group 0 and the era's own
/// street group (19 Then, 113 Now) show the groups' own rows.
constexpr CharacterClipRow kRows[] = {
    // Group 8, unarmed.
    {B, false, 8, 0, 0, 0, 0, "GenericCharacterBreathing"},
    {B, false, 8, 0, 0, 1, 1, "GenericCharacterStandAlert"},
    {B, false, 8, 0, 0, 2, 2, "GenericCharacterBreathing"},
    {B, false, 8, 0, 0, 3, 3, "GenericCharacterTurnLeft"},
    {B, false, 8, 0, 0, 4, 4, "GenericCharacterTurnRight"},
    {B, false, 8, 0, 0, 5, 5, "GenericCharacterTurnAround"},
    {B, false, 8, 0, 0, 6, 22, "GenericCharacterGesture"},
    {B, false, 8, 0, 0, 23, 26, "GenericCharacterHitReact"},
    {B, false, 8, 0, 0, 27, 27, "GenericCharacterDeathForward"},
    {B, false, 8, 0, 0, 28, 28, "GenericCharacterDeathBackward"},
    {B, false, 8, 0, 0, 29, 29, "GenericCharacterDeathForward"},
    {B, false, 8, 0, 0, 30, 30, "GenericCharacterDeathBackward"},
    {B, false, 8, 0, 0, 31, 31, "GenericCharacterDeathForward"},
    {B, false, 8, 0, 0, 32, 32, "GenericCharacterDeathBackward"},
    {B, false, 8, 0, 0, 33, 33, "GenericCharacterTakedown"},
    {B, false, 8, 0, 0, 34, 36, "GenericCharacterCrouch"},
    {B, false, 8, 0, 0, 37, 38, "GenericCharacterCrouchWalk"},
    {B, false, 8, 0, 0, 39, 39, "GenericCharacterWalk"},
    {B, false, 8, 0, 0, 40, 40, "GenericCharacterJog"},
    {B, false, 8, 0, 0, 41, 41, "GenericCharacterDash"},
    {B, false, 8, 0, 0, 42, 42, "GenericCharacterWalkBackward"},
    {B, false, 8, 0, 0, 43, 43, "GenericCharacterStrafeLeft"},
    {B, false, 8, 0, 0, 44, 44, "GenericCharacterStrafeRight"},
    {B, false, 8, 0, 0, 45, 45, "GenericCharacterStrafeLeft"},
    {B, false, 8, 0, 0, 46, 46, "GenericCharacterStrafeRight"},
    {B, false, 8, 0, 0, 47, 47, "GenericCharacterStrafeLeft"},
    {B, false, 8, 0, 0, 48, 48, "GenericCharacterStrafeRight"},
    {B, false, 8, 0, 0, 49, 52, "GenericCharacterGesture"},
    {B, false, 8, 0, 0, 53, 53, "GenericCharacterLeanLeft"},
    {B, false, 8, 0, 0, 54, 54, "GenericCharacterLeanRight"},
    {B, false, 8, 0, 0, 55, 57, "GenericCharacterGesture"},
    {B, false, 8, 0, 0, 58, 59, "GenericCharacterStop"},
    {B, false, 8, 0, 0, 60, 60, "GenericCharacterBreathing"},
    {B, false, 8, 0, 0, 61, 63, "GenericArmsAim"},
    {B, false, 8, 0, 0, 64, 64, "GenericCharacterTurnAround"},
    {B, false, 8, 0, 0, 65, 67, "GenericArmsDraw"},
    {B, false, 8, 0, 0, 68, 68, "GenericArmsReload"},
    {B, false, 8, 0, 0, 69, 72, "GenericArmsHolster"},
    {B, false, 8, 0, 0, 73, 73, "GenericCharacterBreathing"},
    {B, false, 8, 0, 0, 74, 74, "GenericArmsDraw"},
    {B, false, 8, 0, 0, 75, 76, "GenericCharacterThrow"},
    {B, false, 8, 0, 0, 77, 77, "GenericCharacterStandArmed"},
    {B, false, 8, 0, 0, 78, 87, "GenericArmsRecoil"},
    {B, false, 8, 0, 0, 88, 88, "GenericArmsHolster"},
    {B, false, 8, 0, 0, 89, 93, "GenericArmsRecoil"},
    {B, false, 8, 0, 0, 94, 94, "GenericArmsFire"},
    {B, false, 8, 0, 0, 95, 95, "GenericArmsRecoil"},
    {B, false, 8, 0, 0, 96, 96, "GenericCharacterStrafeLeft"},
    {B, false, 8, 0, 0, 97, 108, "GenericCharacterLeanLeft"},
    {B, false, 8, 0, 0, 109, 119, "GenericCharacterLeanRight"},
    {B, false, 8, 0, 0, 120, 123, "GenericCharacterKnockdown"},
    {B, false, 8, 0, 0, 124, 126, "GenericCharacterHitReact"},
    {B, false, 8, 0, 0, 127, 127, "GenericCharacterDrop"},
    {B, false, 8, 0, 0, 128, 128, "GenericCharacterLand"},
    {B, false, 8, 0, 0, 129, 129, "GenericCharacterDrop"},
    {B, false, 8, 0, 0, 130, 130, "GenericCharacterLand"},
    {B, false, 8, 0, 0, 131, 131, "GenericCharacterFall"},
    {B, false, 8, 0, 0, 132, 132, "GenericVehicleShuffle"},
    {B, false, 8, 0, 0, 133, 133, "GenericVehicleOpenDoor"},
    {B, false, 8, 0, 0, 134, 134, "GenericVehicleReachForDoor"},
    {B, false, 8, 0, 0, 135, 135, "GenericVehicleGetIn"},
    {B, false, 8, 0, 0, 136, 136, "GenericVehiclePullOut"},
    {B, false, 8, 0, 0, 137, 138, "MotorbikeMount"},
    {B, false, 8, 0, 0, 139, 139, "ChopperSteerSlow"},
    {B, false, 8, 0, 0, 140, 140, "MotorbikeStepOn"},
    {B, false, 8, 0, 0, 141, 143, "MotorbikeLift"},
    {B, false, 8, 0, 0, 144, 144, "MotorbikeStepOn"},
    {B, false, 8, 0, 0, 145, 146, "MotorbikeLift"},
    {B, false, 8, 0, 0, 147, 147, "GenericVehicleGetOut"},
    {B, false, 8, 0, 0, 148, 149, "GenericVehicleCloseDoor"},
    {B, false, 8, 0, 0, 150, 150, "GenericVehicleGetOut"},
    {B, false, 8, 0, 0, 151, 151, "GenericVehicleOpenDoor"},
    {B, false, 8, 0, 0, 152, 152, "GenericCharacterKnockdown"},
    {B, false, 8, 0, 0, 153, 156, "GenericVehicleGetOut"},
    {B, false, 8, 0, 0, 157, 158, "MotorbikeDismount"},
    {B, false, 8, 0, 0, 159, 163, "GenericVehicleGetOut"},
    {B, false, 8, 0, 0, 164, 165, "GenericVehicleFrontRightStandardPose"},
    {B, false, 8, 0, 0, 166, 167, "GenericCharacterLand"},
    {B, false, 8, 0, 0, 168, 168, "GenericVehicleFrontRightStandardPose"},
    {B, false, 8, 0, 0, 169, 169, "GenericCharacterDrop"},
    {B, false, 8, 0, 0, 170, 170, "GenericCharacterGetUp"},
    {B, false, 8, 0, 0, 171, 172, "GenericVehicleFrontRightStandardPose"},
    {B, false, 8, 0, 0, 173, 174, "GenericVehiclePullOut"},
    {B, false, 8, 0, 0, 175, 185, "GenericVehicleFrontRightStandardPose"},
    {B, false, 8, 0, 0, 186, 186, "SportsBikeSteerSlow"},
    {B, false, 8, 0, 0, 187, 187, "MotocrossSteerSlow"},
    {B, false, 8, 0, 0, 188, 197, "GenericVehicleFrontRightStandardPose"},
    {B, false, 8, 0, 0, 198, 200, "GenericVehicleSteer"},
    {B, false, 8, 0, 0, 201, 209, "GenericVehicleSeatDeath"},
    {B, false, 8, 0, 0, 210, 210, "GenericVehicleSeatDeath"},
    {B, false, 8, 0, 0, 211, 213, "GenericArmsRecoil"},
    {B, false, 8, 0, 0, 214, 214, "GenericVehicleSeatDeath"},
    {B, false, 8, 0, 0, 215, 215, "GenericVehicleDrawWeapon"},
    {B, false, 8, 0, 0, 216, 218, "GenericCharacterLeanLeft"},
    {B, false, 8, 0, 0, 219, 220, "GenericVehicleSwitchWeapon"},
    {B, false, 8, 0, 0, 221, 222, "GenericVehicleFrontRightStandardPose"},
    {B, false, 8, 0, 0, 223, 228, "GenericArmsRecoil"},
    {B, false, 8, 0, 0, 229, 231, "GenericVehicleReload"},
    {B, false, 8, 0, 0, 232, 235, "GenericVehicleFrontRightStandardPose"},
    // Group 8, one-handed weapons.
    {B, false, 8, 1, 0, 2, 2, "GenericCharacterStandArmed"},
    {B, false, 8, 1, 0, 61, 63, "GenericArmsAimOneHanded"},
    {B, false, 8, 1, 0, 77, 77, "GenericCharacterStandArmed"},
    {B, false, 8, 1, 0, 78, 87, "GenericArmsRecoil"},
    {B, false, 8, 1, 0, 88, 88, "GenericArmsHolster"},
    {B, false, 8, 1, 0, 89, 93, "GenericArmsRecoil"},
    {B, false, 8, 1, 0, 94, 94, "GenericArmsHolster"},
    {B, false, 8, 1, 0, 95, 95, "GenericArmsRecoil"},
    // Group 8, two-handed weapons.
    {B, false, 8, 2, 0, 2, 2, "GenericCharacterStandArmed"},
    {B, false, 8, 2, 0, 61, 63, "GenericArmsAimTwoHanded"},
    {B, false, 8, 2, 0, 77, 77, "GenericCharacterStandArmed"},
    {B, false, 8, 2, 0, 78, 87, "GenericArmsRecoil"},
    {B, false, 8, 2, 0, 88, 88, "GenericArmsHolster"},
    {B, false, 8, 2, 0, 89, 93, "GenericArmsRecoil"},
    {B, false, 8, 2, 0, 94, 94, "GenericArmsHolster"},
    {B, false, 8, 2, 0, 95, 95, "GenericArmsRecoil"},
    // Set 10, the default seats: the seat poses and the seated clips; getting in and out at seat
    // position 1 takes group 8's clips.
    {B, true, 10, 0, 0, 2, 2, "GenericVehicleFrontRightStandardPose"},
    {B, true, 10, 0, 0, 88, 88, "GenericVehicleShoot"},
    {B, true, 10, 0, 0, 132, 132, "GenericVehicleShuffle"},
    {B, true, 10, 0, 0, 140, 146, "GenericVehicleOpenDoor"},
    {B, true, 10, 0, 0, 162, 163, "GenericVehicleGetOut"},
    {B, true, 10, 0, 0, 198, 200, "GenericVehicleSteer"},
    {B, true, 10, 0, 1, 2, 3, "GenericVehicleSeatPose"},
    {B, true, 10, 0, 1, 210, 210, "GenericVehicleSeatDeath"},
    {B, true, 10, 0, 1, 211, 213, "GenericArmsRecoil"},
    {B, true, 10, 0, 1, 214, 214, "GenericVehicleSeatDeath"},
    {B, true, 10, 0, 1, 233, 235, "GenericVehicleSeatPose"},
    {B, true, 10, 0, 2, 2, 3, "GenericVehicleSeatPose"},
    {B, true, 10, 0, 3, 2, 3, "GenericVehicleSeatPose"},
    {B, true, 10, 0, 4, 2, 3, "GenericVehicleSeatPose"},
    {B, true, 10, 1, 0, 2, 2, "GenericVehicleFrontRightStandardPose"},
    {B, true, 10, 1, 0, 88, 88, "GenericVehicleShoot"},
    {B, true, 10, 1, 1, 2, 3, "GenericVehicleSeatPose"},
    {B, true, 10, 1, 1, 215, 215, "GenericVehicleDrawWeapon"},
    {B, true, 10, 1, 2, 2, 3, "GenericVehicleSeatPose"},
    {B, true, 10, 1, 3, 2, 3, "GenericVehicleSeatPose"},
    {B, true, 10, 1, 4, 2, 3, "GenericVehicleSeatPose"},
    // Set 6, the motorbikes: getting off to either side, the feet (played once) and the riding blend.
    {B, true, 6, 0, 0, 162, 163, "GenericVehicleGetOut"},
    {B, true, 6, 0, 0, 178, 185, "MotorbikeFeet"},
    {B, true, 6, 0, 0, 186, 193, "GenericVehicleSteer"},
    // Group 0: a heavier walk; walking and jogging share one clip.
    {B, false, 0, 0, 0, 2, 2, "HeavyCharacterBreathing"},
    {B, false, 0, 0, 0, 39, 40, "HeavyCharacterWalk"},
    {B, false, 0, 0, 0, 41, 41, "GenericCharacterDash"},
    // The street group: 19 in the earlier era, 113 in the later one.
    {0, false, 19, 0, 0, 0, 2, "StreetCharacterBreathing"},
    {1, false, 113, 0, 0, 0, 2, "StreetCharacterBreathing"},
};
} // namespace

namespace CharacterClipSource
{
// Only era 1 gives Now; every other value gives Then, including kBothEras (2). A row's own era
// field is therefore not what to pass: the table constructor passes its loop's era, 0 or 1, so
// that a row for both eras is named once for each. The returned text is a string literal, which
// lives as long as the program and must not be freed.
const char* EraPrefix(int era)
{
    // The prefix is part of the name that the key is computed from, so changing either word
    // renames every clip of that era, and the packaged clips must be renamed along with it. The
    // street row of era 1, for example, becomes NowStreetCharacterBreathing.
    return era == 1 ? "Now" : "Then";
}

// Gives the first of RowCount rows; the table has no end marker, so the two belong together. Rows
// of one cell need not be adjacent, because the table constructor gathers them cell by cell. A
// number missing from a group is not an error: an unarmed character of group 0 on foot finds 40 in
// that group's 39 to 40 row (HeavyCharacterWalk), but 42 is not there, so the search moves on to
// the base group and, if that lacks it too, to group 8, which answers
// GenericCharacterWalkBackward.
const CharacterClipRow* Rows()
{
    // The array is a compile-time constant, so the pointer is valid even while other static
    // objects are being constructed, and the caller does not own it.
    return kRows;
}

// Counts table rows, not animation numbers: a row such as 232 to 235 counts once here, although
// the table constructor turns it into four pairs for each era.
uint32_t RowCount()
{
    // The size comes from the array type, so it follows added or removed rows by itself. Taking it
    // from the pointer that Rows returns would not compile, as std::size needs the array.
    return uint32_t(std::size(kRows));
}
} // namespace CharacterClipSource
