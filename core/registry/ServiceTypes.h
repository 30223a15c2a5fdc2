#pragma once

#include "core/registry/ServiceIds.h"

/// Which type each service slot holds. A slot holds the pointer to the interface by which the
/// service is known (the one its creator answers), so it must be read back as exactly that type;
/// GetService checks this at compile time through the traits below.
///
/// ServiceTraits<number>::Type is the type a number holds; kServiceNumbersOf<Type> is the way back
/// (most types have one number; every game state's slot holds a GameState). They come from
/// TAMSOL_SERVICE_TYPE lines, written here for core's services and next to the class for a service
/// whose class lives in a higher library (a render service is declared in its own header, so core
/// never names it). A number with no line can only be read untyped (GetServiceInSlot), as the
/// numbers chosen at run time are.
template <int ServiceNumber>
struct ServiceTraits;

/// The service numbers whose slots hold one type; at most kMaxNumbers of them.
class ServiceNumberSet
{
public:
    static constexpr int kMaxNumbers = 32;

    constexpr ServiceNumberSet() = default;
    template <typename... Numbers>
    consteval explicit ServiceNumberSet(Numbers... numbers) : m_numbers{int(numbers)...}, m_count(sizeof...(numbers))
    {
        static_assert(sizeof...(numbers) <= kMaxNumbers, "more numbers than a ServiceNumberSet holds");
    }

    constexpr bool Contains(int serviceNumber) const
    {
        for (int i = 0; i < m_count; ++i)
        {
            if (m_numbers[i] == serviceNumber)
                return true;
        }
        return false;
    }

private:
    int m_numbers[kMaxNumbers] = {};
    int m_count = 0;
};

/// The service numbers whose slots hold T; none for a type no slot is declared to hold.
template <typename T>
inline constexpr ServiceNumberSet kServiceNumbersOf{};

/// Declares that the slot of the number holds a pointer to the type, and that no other slot does.
/// At global scope, once per number and once per type: a number declared twice does not compile.
#define TAMSOL_SERVICE_TYPE(serviceNumber, ServiceType)                                             \
    template <>                                                                                     \
    struct ServiceTraits<(serviceNumber)>                                                           \
    {                                                                                               \
        using Type = ServiceType;                                                                   \
    };                                                                                              \
    template <>                                                                                     \
    inline constexpr ServiceNumberSet kServiceNumbersOf<ServiceType>{(serviceNumber)}

/// Declares that the slots of several numbers each hold a pointer to the type (the game states'
/// slots all hold a GameState). At global scope, once per type; these numbers have no
/// ServiceTraits, so a number here and in a TAMSOL_SERVICE_TYPE line is not caught.
#define TAMSOL_SERVICE_TYPE_OF_SLOTS(ServiceType, ...)                                              \
    template <>                                                                                     \
    inline constexpr ServiceNumberSet kServiceNumbersOf<ServiceType>{__VA_ARGS__}

class Application;
class AssetKindQuery;
class CountdownTimer;
class EventDispatcher;
class EventNameTable;
class FileSystem;
class ForwardingSlot;
struct GameClock;
class GameRoot;
class GameState;
class InputService;
class JobQueue;
class PlatformService;
class PointerState;
class RenderManager;
class RendererService;
class SaveStorage;
class StringTableManager;
class TextRenderer;
class Ticker;
class UiPointerRouter;
class ViewportUpdater;
class WindowService;

TAMSOL_SERVICE_TYPE(EService_GameRoot, GameRoot);
TAMSOL_SERVICE_TYPE(EService_FileSystem, FileSystem);
TAMSOL_SERVICE_TYPE(EService_RenderManager, RenderManager);
TAMSOL_SERVICE_TYPE(EService_RendererService, RendererService);
TAMSOL_SERVICE_TYPE(EService_PlatformService, PlatformService);
TAMSOL_SERVICE_TYPE(EService_JobQueue, JobQueue);
TAMSOL_SERVICE_TYPE(EService_TextRenderer, TextRenderer);
TAMSOL_SERVICE_TYPE(EService_StringTableManager, StringTableManager);
TAMSOL_SERVICE_TYPE(EService_Application, Application);
TAMSOL_SERVICE_TYPE(EService_Ticker, Ticker);
TAMSOL_SERVICE_TYPE(EService_AssetKindService, AssetKindQuery);
TAMSOL_SERVICE_TYPE(EService_EventDispatcher, EventDispatcher);
TAMSOL_SERVICE_TYPE(EService_EventNameTable, EventNameTable);
TAMSOL_SERVICE_TYPE(EService_UiPointerRouter, UiPointerRouter);
TAMSOL_SERVICE_TYPE(EService_ForwardingSlot, ForwardingSlot);
TAMSOL_SERVICE_TYPE(EService_PointerState, PointerState);
TAMSOL_SERVICE_TYPE(EService_WindowService, WindowService);
TAMSOL_SERVICE_TYPE(EService_InputService, InputService);
TAMSOL_SERVICE_TYPE(EService_SaveStorage, SaveStorage);
TAMSOL_SERVICE_TYPE(EService_GameClock, GameClock);
TAMSOL_SERVICE_TYPE(EService_ViewportUpdater, ViewportUpdater);
TAMSOL_SERVICE_TYPE(EService_CountdownTimer, CountdownTimer);
// The game states: each slot holds the GameState its creator answers, whatever the state's class.
// A parent's list of children is read untyped (GetServiceInSlot).
TAMSOL_SERVICE_TYPE_OF_SLOTS(GameState, EService_RootGameState, EService_GameFlowProxyState, EService_LogoScreenState,
                             EService_LegalScreenState, EService_StartupLoadState, EService_MainFrontendState,
                             EService_DevMenuState, EService_MissionFailedState, EService_InGameRootState,
                             EService_LevelLoadState, EService_LevelStartState, EService_PlayState,
                             EService_PlayStartState, EService_SessionController, EService_StreamingWaitState,
                             EService_RespawnState, EService_TeleportState, EService_GarageState,
                             EService_LeaveLevelState, EService_FontReloadState, EService_FmvPlaybackState,
                             EService_GameFlowState);
