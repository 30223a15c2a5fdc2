#pragma once

/// The game's input actions, by id; contexts and action sets take them as plain integers. Only the
/// ids the framework binds itself are named here; the player-control code names the rest.
enum EInputAction : int
{
    EInputAction_Launch_Map = 15,
    EInputAction_Alt_Pause = 16,
    EInputAction_CutScene_Skip = 45,
    EInputAction_ActionButton = 50,
    EInputAction_Camera_SecondSpeed = 113,
    EInputAction_Camera_Move_BackForward = 114,
    EInputAction_Camera_Move_LeftRight = 115,
    EInputAction_Camera_Move_UpDown = 116,
    EInputAction_Camera_Rotate_LeftRight = 117,
    EInputAction_Camera_Rotate_UpDown = 118,
    EInputAction_Camera_Rotate_Z = 119,
    EInputAction_Count = 121,
};
