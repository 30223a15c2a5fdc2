#pragma once

/// Object pool numbers, shared by every subsystem (0-47; 46 and 47 are not used by the game).
/// Each subsystem adds the numbers of its own pools here.
enum EObjectPool : int
{
    EObjectPool_FileDevices = 0,          ///< reserved by the Application, 35 elements
    EObjectPool_StringTables = 1,         ///< reserved by the StringTableManager, 10
    EObjectPool_AnimInstances = 2,        ///< reserved by the AnimationSystem, 192
    EObjectPool_AnimationPlayers = 3,     ///< reserved by the AnimationSystem, 64
    EObjectPool_InputContexts = 6,        ///< reserved by the GameRoot, 10
    EObjectPool_PathShapeArcs = 7,        ///< reserved by the PedestrianManager, 32
    EObjectPool_PathShapeStraights = 8,   ///< reserved by the PedestrianManager, 64
    EObjectPool_PedestrianRouteNodes = 9, ///< reserved by the PedestrianManager, 160
    EObjectPool_Pedestrians = 10,         ///< reserved by the PedestrianManager, 32
    EObjectPool_Weapons = 22,             ///< reserved by the WeaponDefinitions, 10
    EObjectPool_TargetRefs = 23,          ///< reserved by the ProximityList, 130
    EObjectPool_InputDescribers = 27,     ///< reserved by the GameRoot, 50
    EObjectPool_MissionNodeLists = 29,    ///< reserved by the MissionSystem
    EObjectPool_MissionNodesA = 38,       ///< reserved by the MissionSystem, 1841
    EObjectPool_MissionNodesB = 39,       ///< reserved by the MissionSystem, 389
    EObjectPool_MissionNodesC = 40,       ///< reserved by the MissionSystem, 9
    EObjectPool_MissionProgressNodes = 41, ///< reserved by the MissionProgressTree, 256
    EObjectPool_StreamingAreas = 42,      ///< the streaming areas of mission entities
};
