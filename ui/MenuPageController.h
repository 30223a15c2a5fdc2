#pragma once

#include "core/app/pointer/UiPointerCallbacks.h"
#include "core/files/ChunkResource.h"
#include "ui/MenuLayoutFormat.h"
#include "ui/MenuScreen.h"
#include "ui/MenuZoneLoan.h"

#include <cstdint>

class MenuDrawTarget;
class MenuInputs;
class MenuWidget;

/// What the menu manager shares with every menu's controller: the menu flags and the marker that
/// a menu was unloaded during this update.
struct MenuSharedState
{
    static constexpr uint32_t kFlagInput = 1;
    static constexpr uint32_t kFlagPointer = 2;
    static constexpr uint32_t kFlagRepeat = 4;
    static constexpr uint32_t kFlagWaiting = 8;

    uint32_t m_flags = 7;
    bool m_menuUnloaded = false;
    /// Set while a teleport started from the pause map runs: menus draw nothing.
    static bool s_teleportRunning;
};

/// One loaded menu: receives the layout ("RMDL") from the chunk loader, builds its screens and
/// widgets, keeps the current screen and the back history, runs the menu clock, turns inputs into
/// focus moves, screen changes and named events, and draws the current screen. Object type 61.
class MenuPageController final : public ChunkResource
{
public:
    static constexpr float kClockStep = 0.008333334f;
    static constexpr uint8_t kUnattachedGroup = 61;
    static constexpr uint32_t kCursorGroup = 44;
    enum EFlag : uint16_t
    {
        EFlag_ZoneLoan = 1,
        EFlag_Gated = 2,
        EFlag_Switched = 4,
        EFlag_ForwardWaits = 8,
        EFlag_BackWaits = 16,
    };

    MenuPageController();
    ~MenuPageController() override;
    MenuPageController(const MenuPageController&) = delete;
    MenuPageController& operator=(const MenuPageController&) = delete;

    // Chunk interface: the layout entry, with the loader's texture group as the argument.
    void AttachChunkWithArgument(uint32_t argument, const ChunkArchive& archive, uint32_t entryIndex) override;
    void AttachChunk(const ChunkArchive& archive, uint32_t entryIndex) override;
    void DetachChunk() override;

    /// Builds the menu from a layout entry's bytes; false (and a line naming why) when the layout
    /// is refused: the menu then has no screens.
    bool AttachLayout(const uint8_t* data, uint32_t size, uint32_t textureGroup);
    /// Frees every screen, widget and record.
    void FreeLayout();

    void Update(MenuInputs& inputs);
    void SetZoneLoan(bool fromLoan);
    float GetClock() const { return m_clock; }
    uint32_t GetHistoryDepth() const { return m_historyCount; }
    int32_t GetFocus() const;
    const char* GetScreenName() const;
    float GetWidth() const { return m_designWidth; }
    float GetHeight() const { return m_designHeight; }
    void Draw(MenuDrawTarget& target);
    void Enter();
    bool SwitchToScreen(const char* name);
    bool OpenScreen(const char* name, bool immediate);
    bool OpenScreenAt(int32_t index, bool immediate);
    void SetFocus(int32_t index);
    void Back(bool immediate);
    void RestartScreen();
    MenuScreen* NewScreen();
    /// The next object of the kind's block; null when the block is used up.
    MenuWidget* NewWidget(uint32_t kind);
    const AnimationRecord* GetAnimationRecord(uint32_t index) const;

    // Pointer handler (registered with the pointer router while the menu is open).
    UiPointerHandler* PointerHandler() { return &m_pointer; }
    void StorePointerEvent(int kind, float x, float y);

    /// What the widgets reach through their controller.
    int TextTable() const { return m_textTable; }
    void SetTextTable(int table) { m_textTable = table; }
    MenuDrawTarget* Measurer() const { return m_measurer; }
    void SetMeasurer(MenuDrawTarget* measurer) { m_measurer = measurer; }
    void PlaySound(int index) const;
    void PlayAnimationSound(int sound) const;
    void SetShared(MenuSharedState* shared) { m_shared = shared != nullptr ? shared : &m_ownShared; }
    MenuSharedState& Shared() const { return *m_shared; }

    uint32_t ScreenCount() const { return m_screenCount; }
    MenuScreen* Screen(uint32_t index) const { return index < m_screenCount ? m_screens[index] : nullptr; }
    MenuScreen* CurrentScreen() const { return Screen(m_current); }
    uint32_t CurrentIndex() const { return m_current; }
    uint32_t TextureGroup() const { return m_textureGroup; }
    uint16_t Flags() const { return m_flags; }
    /// Objects of a kind (0: screens) that the layout holds.
    uint32_t KindCount(uint32_t kind) const { return kind <= kMenuWidgetKinds ? m_blocks[kind].m_capacity : 0; }
    uint32_t AnimationCount() const { return m_animationCount; }
    /// The size table of the attached layout.
    const MenuSizeTable& Sizes() const { return m_sizes; }
    /// Why the last layout was refused (empty when it was not).
    const char* Refusal() const { return m_refusal; }
    /// Tracks of the attached layout's animation records whose duration was refused (they do not run).
    uint32_t RefusedDurationCount() const { return m_refusedDurations; }
    bool ReadsFromLoan() const;

private:
    struct KindBlock
    {
        MenuMemoryBlock m_memory;
        uint32_t m_objectSize = 0;
        uint32_t m_capacity = 0;
        uint32_t m_used = 0;
    };
    class PointerHandlerImpl final : public UiPointerHandler
    {
    public:
        explicit PointerHandlerImpl(MenuPageController& owner) : m_owner(owner) {}
        void OnPointerEvent(int kind, uint32_t, RenderView*, float x, float y) override
        {
            m_owner.StorePointerEvent(kind, x, y);
        }

    private:
        MenuPageController& m_owner;
    };

    int32_t FindScreen(const char* name) const;
    void PushHistory(uint32_t index);
    void MakeCurrent(uint32_t index, bool full, bool skip, bool keepFocus);
    void CompleteChange();
    bool GateAccepts() const;
    void ApplyEvent(const MenuEvent& event);

    MenuScreen* m_screens[kMaxMenuScreens] = {};
    uint32_t m_screenCount = 0;
    uint32_t m_history[kMaxMenuHistory] = {};
    uint32_t m_historyCount = 0;
    KindBlock m_blocks[kMenuWidgetKinds + 1];
    bool m_pointerPending = false;
    int m_pointerKind = 0;
    float m_pointerX = 0.0f;
    float m_pointerY = 0.0f;
    MenuMemoryBlock m_animationMemory;
    const AnimationRecord* m_animations = nullptr;
    uint32_t m_animationCount = 0;
    uint32_t m_refusedDurations = 0;
    uint32_t m_current = 0;
    uint32_t m_pending = 0;
    float m_clock = 0.0f;
    float m_designWidth = 0.0f;
    float m_designHeight = 0.0f;
    uint16_t m_flags = 0;
    uint8_t m_textureGroup = kUnattachedGroup;
    int m_textTable = -1;
    MenuDrawTarget* m_measurer = nullptr;
    MenuSizeTable m_sizes;
    const char* m_refusal = "";
    MenuSharedState m_ownShared;
    MenuSharedState* m_shared = &m_ownShared;
    PointerHandlerImpl m_pointer{*this};
};
