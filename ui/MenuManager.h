#pragma once

#include "core/files/ChunkArchive.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"
#include "core/time/Job.h"
#include "ui/MenuPageController.h"

#include <cstdint>

class ChunkLoader;
class ChunkResource;
class MenuDrawTarget;
class MenuPage;
class RenderView;

/// Owns every menu of the game. A menu is a string table "LANG:<name>.TXT" and a layout archive
/// "TERR:<name>.MEC", named by a small id its caller chooses (0 the front end and the pause menu,
/// 1 the developer menu, 2 the garage, 3 the options). Menus load and unload through the job
/// queue; at most one is open, and screen, focus and history requests go to its controller. An id
/// of -2 means the open menu wherever an operation takes one. Service 80.
class MenuManager : public Job
{
public:
    static constexpr int kOpenMenu = -2;
    static constexpr int kNoMenu = -1;
    static constexpr uint32_t kMaxMenus = 4;
    static constexpr uint32_t kNameBytes = 64;
    static constexpr uint32_t kFirstTextureGroup = 36;

    MenuManager();
    /// Services 83 and 81 go, then the view and every menu.
    ~MenuManager() override;
    MenuManager(const MenuManager&) = delete;
    MenuManager& operator=(const MenuManager&) = delete;

    virtual void Reset();
    virtual void UnloadAll();
    virtual void Update(int id);
    /// Advances the loads and unloads in progress: true when none is left.
    virtual bool ProcessPending();
    virtual void ReloadTexts();
    /// Starts loading a menu: false (nothing changed) for an id already loaded, a fifth menu, or a
    /// name of 64 characters or more.
    virtual bool LoadMenu(const char* name, int id, bool useZoneLoan);
    virtual void UnloadMenu(int id);
    virtual bool IsLoaded(int id) const;
    virtual void OpenMenu(int id);
    virtual void CloseMenu(int id);
    virtual bool IsOpen(int id) const;
    virtual bool IsAnyOpen() const { return m_openId != kNoMenu; }
    virtual int GetOpenMenuTextTable() const { return m_openTable; }
    virtual int GetOpenMenuId() const { return m_openId; }
    /// The open menu's base name; empty while none is open.
    virtual const char* GetOpenMenuName() const;
    virtual bool TestFlags(uint32_t bits) const { return (m_shared.m_flags & bits) != 0; }
    virtual void SetFlags(uint32_t bits) { m_shared.m_flags |= bits; }
    virtual void ClearFlags(uint32_t bits) { m_shared.m_flags &= ~bits; }
    virtual MenuPageController* GetController(int id) const;
    virtual uint32_t GetHistoryDepth(int id) const;
    virtual const char* GetScreenName(int id) const;
    virtual void RestartScreen(int id);
    virtual void Back(int id, bool immediate);
    virtual bool SwitchToScreen(const char* name, int id, uint32_t delay);
    virtual bool OpenScreen(const char* name, int id, bool immediate);
    virtual void SetFocus(int id, int32_t index);
    virtual int32_t GetFocus(int id) const;
    /// A recorded switch counting down: true while the menu update is to be skipped.
    bool TakePendingSwitch();

    // What the level loader asks of the menus.
    /// LoadMenu(name, 0, true).
    virtual void LoadPauseMenu(const char* name) { (void)LoadMenu(name, 0, true); }
    /// Closes and unloads the level's menu.
    virtual void UnloadLevelMenu(int id);
    /// ProcessPending.
    virtual bool AreMenusReady() { return ProcessPending(); }

    /// Draws the open menu.
    void Draw(MenuDrawTarget& target);
    /// The chunk resource that takes a menu's pictures ("MDXN"), filed under the menu's texture
    /// group; none: a menu's pictures are not loaded.
    void SetPictureReceiver(ChunkResource* receiver) { m_pictures = receiver; }
    MenuPage& Page() const { return *m_page; }
    /// The texture group of a loaded menu, or 0.
    uint32_t TextureGroup(int id) const;
    uint32_t PendingCount() const { return m_pendingCount; }
    uint32_t LoadedCount() const { return m_count; }

    bool Poll() override { return ProcessPending(); }

private:
    struct Record
    {
        int m_id = kNoMenu;
        ChunkArchive m_archive;
        ChunkLoader* m_loader = nullptr;
        MenuPageController* m_controller = nullptr;
        MenuPage* m_host = nullptr;
        int m_table = -1;
        bool m_loaded = false;
        bool m_unloadWaits = false;
        bool m_pending = false;
        uint32_t m_group = 0;
        char m_name[kNameBytes] = {};
    };

    Record* Find(int id) const;
    int Resolve(int id) const { return id == kOpenMenu ? m_openId : id; }
    MenuPageController* ControllerOf(int id) const;
    void AddPending(Record& record);
    void StartUnload(Record& record);
    void Free(Record& record);
    void QueueSelf();

    Record m_records[kMaxMenus];
    uint32_t m_count = 0;
    Record* m_pending[kMaxMenus] = {};
    uint32_t m_pendingCount = 0;
    MenuPage* m_page = nullptr;
    /// The screen view the open menu is shown in, registered with the pointer router while open.
    RenderView* m_pointerView = nullptr;
    int m_language = -1;
    int m_openId = kNoMenu;
    int m_openTable = 0;
    int32_t m_switchCountdown = 0;
    int m_switchMenu = kNoMenu;
    char m_switchName[kNameBytes] = {};
    MenuSharedState m_shared;
    ChunkResource* m_pictures = nullptr;
    bool m_queued = false;
};

TAMSOL_SERVICE_TYPE(EService_MenuManager, MenuManager);
