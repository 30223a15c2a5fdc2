#pragma once

/// Object type numbers run from 0 to 335.
inline constexpr int kObjectTypeCount = 336;

/// Object type numbers, shared by every subsystem: CreateObjectOfType(number) makes one.
/// Each subsystem adds the numbers of its own types here.
enum EObjectType : int
{
    EObjectType_Win32FileDevice = 0,
    EObjectType_ChunkLoader = 1,
    EObjectType_DynamicVertexBuffer = 3,
    EObjectType_OccluderSet = 4,
    EObjectType_FontBank = 5,
    EObjectType_StringTable = 6,
    EObjectType_Ticker = 7,
    EObjectType_EventNameEntry = 9,
    EObjectType_Skeleton = 10,
    EObjectType_AnimInstance = 11,
    EObjectType_LocatorTable = 12,
    EObjectType_LocatorRef = 13,
    EObjectType_AnimationClipSet = 14,
    EObjectType_AnimationPlayer = 15,
    EObjectType_BinkVideoPlayer = 16,
    EObjectType_SubtitleStream = 17,
    EObjectType_InputContext = 18,
    EObjectType_PathShapeArc = 22,
    EObjectType_PathShapeStraight = 23,
    EObjectType_PedestrianRouteNode = 24,
    EObjectType_Pedestrian = 25,
    EObjectType_VehicleAi = 26,
    EObjectType_VehicleAiGroup = 27,
    EObjectType_AiPursuitTargetRef = 28,
    EObjectType_AiTargetRef = 29,
    EObjectType_AiControlRecord = 30,
    EObjectType_PoliceWaypoint = 31,
    EObjectType_PoliceUnit = 32,
    EObjectType_PoliceDataRecordA = 33,
    EObjectType_PoliceDataRecordB = 34,
    EObjectType_StreamViewer = 59,
    EObjectType_AssetTextStream = 60,
    EObjectType_MenuPageController = 61,
    EObjectType_MenuPage = 62,
    EObjectType_MenuNullObject = 63,
    EObjectType_WeaponInputDescriberA = 64,
    EObjectType_WeaponInputDescriberB = 65,
    EObjectType_Weapon = 69,
    EObjectType_LightGlowList = 70,
    EObjectType_Character = 71,
    EObjectType_TargetRef = 72,
    EObjectType_CameraLookInputDescriber = 87,
    EObjectType_CameraMoveInputDescriber = 88,
    EObjectType_HudItemSet = 89,
    EObjectType_HudScreen = 90,
    EObjectType_ExtrasMoviePlayer = 93,
    EObjectType_MissionNodeList = 109,
    EObjectType_ActiveNodeList = 110,
    EObjectType_ActiveNodeSet = 111,
    EObjectType_StreamingAreaObject = 297,
    /// One past the last type: stands for "no type" in the tables that map a kind read from a data
    /// file to a type number. No creator is ever registered under it.
    EObjectType_None = kObjectTypeCount,
};
