#pragma once

/// Service numbers, shared by every subsystem: a service is reached as ServiceTable[number].
/// Each subsystem adds the numbers of its own services here.
enum EService : int
{
    EService_GameRoot = 0,
    EService_FileSystem = 2,
    EService_RenderManager = 3,
    EService_RendererService = 4,
    EService_OcclusionCuller = 7,
    EService_PlatformService = 8,
    EService_JobQueue = 9,
    EService_TextRenderer = 10,
    EService_StringTableManager = 11,
    EService_Application = 12,
    EService_Ticker = 14,
    EService_AssetKindService = 15,
    EService_EventDispatcher = 16,
    EService_EventNameTable = 17,
    EService_UiPointerRouter = 18,
    EService_ForwardingSlot = 20,
    EService_PointerState = 21,
    EService_WindowService = 22,
    EService_InputService = 33,
    EService_SaveStorage = 34,
    EService_GameClock = 38,
    EService_ViewportUpdater = 128,
    EService_CountdownTimer = 194,
    EService_DynamicBufferTable = 6,
};
