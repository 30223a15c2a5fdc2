/*
 * Keeps up to four menus in fixed records and drives them from load to release. LoadMenu fills a
 * free record, starts its ChunkLoader and puts it in the pending list; ProcessPending, run by the
 * job queue through Poll, finishes loads and frees records whose unload is done. One MenuPage
 * serves whichever menu is open, so OpenMenu and CloseMenu attach and detach the controller, the
 * pointer handler and the view. The screen, focus and history calls resolve the id and pass on to
 * the controller, with a default result when the id has no record.
 */
#include "ui/MenuManager.h"

#include "core/app/application/DevReport.h"
#include "core/app/pointer/UiPointerRouter.h"
#include "core/app/views/ViewportUpdater.h"
#include "core/files/ChunkLoader.h"
#include "core/platform/PlatformService.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "core/text/StringTableManager.h"
#include "core/time/JobQueue.h"
#include "ui/DefaultMenuHandler.h"
#include "ui/MenuPage.h"
#include "ui/MenuSoundLoader.h"
#include "ui/MenuZoneLoan.h"

#include <cstdio>
#include <cstring>

namespace
{
// Bounds the polls the destructor spends on each loader, so a release that does not finish cannot
// hang it.
constexpr int kReleasePolls = 10000;

int ProfileTextLanguage()
{
    const PlatformService* const platform = GetService<PlatformService>(EService_PlatformService);
    return platform != nullptr ? platform->TextLanguage() : 0;
}

StringTableManager* Strings()
{
    return GetService<StringTableManager>(EService_StringTableManager);
}

int LoadTextTable(const char* name)
{
    // LoadMenu keeps names under 64 characters, so the longest path has 5 + 63 + 4 = 72 characters
    // and fits. The result -1 stands for no table, which UnloadTextTable ignores.
    char path[96];
    StringTableManager* const strings = Strings();
    if (strings == nullptr || std::snprintf(path, sizeof(path), "LANG:%s.TXT", name) >= int(sizeof(path)))
        return -1;
    return strings->LoadTable(path);
}

void UnloadTextTable(int table)
{
    if (StringTableManager* strings = Strings(); strings != nullptr && table >= 0)
        strings->UnloadTable(table);
}
}

MenuManager::MenuManager()
{
    m_page = new MenuPage();
    StoreCreatedService<DefaultMenuHandler>(EService_DefaultMenuHandler);
    StoreCreatedService<MenuSoundLoader>(EService_MenuSoundLoader);
    Reset();
}

MenuManager::~MenuManager()
{
    DestroyService<MenuSoundLoader>(EService_MenuSoundLoader);
    DestroyService<DefaultMenuHandler>(EService_DefaultMenuHandler);
    // CloseMenu still uses m_page, so the open menu is closed before the page is deleted.
    if (m_openId != kNoMenu)
        CloseMenu(m_openId);
    delete m_page;
    for (Record& record : m_records)
    {
        if (record.m_id != kNoMenu)
        {
            if (record.m_loader != nullptr)
            {
                // The release is waited for, a bounded number of polls.
                record.m_loader->DetachAll();
                for (int poll = 0; poll < kReleasePolls && !record.m_loader->Poll(); ++poll)
                {
                }
            }
            // An unload that has already started left -1 here, so its table is not released twice.
            UnloadTextTable(record.m_table);
            Free(record);
        }
    }
    // The queue may still hold this object from QueueSelf; it is withdrawn before the memory goes.
    if (JobQueue* jobs = GetService<JobQueue>(EService_JobQueue))
        (void)jobs->Withdraw(this);
}

// Puts back the language, the open menu, the recorded switch and the flags. Records and pending
// loads stay as they are.
void MenuManager::Reset()
{
    m_language = ProfileTextLanguage();
    m_openId = kNoMenu;
    m_openTable = 0;
    m_switchCountdown = 0;
    m_switchMenu = kNoMenu;
    m_switchName[0] = '\0';
    m_shared.m_flags = 7;
}

MenuManager::Record* MenuManager::Find(int id) const
{
    for (const Record& record : m_records)
    {
        // Free records carry kNoMenu as their id, so the first test keeps Find(-1) from returning
        // one of them.
        if (record.m_id != kNoMenu && record.m_id == id)
            return const_cast<Record*>(&record);
    }
    return nullptr;
}

MenuPageController* MenuManager::ControllerOf(int id) const
{
    const Record* const record = Find(Resolve(id));
    return record != nullptr ? record->m_controller : nullptr;
}

void MenuManager::QueueSelf()
{
    if (m_queued)
        return;
    JobQueue* const jobs = GetService<JobQueue>(EService_JobQueue);
    // The flag is set only if the queue takes the job, so after a refusal the next call tries
    // again.
    m_queued = jobs != nullptr && jobs->AddJob(this);
}

void MenuManager::AddPending(Record& record)
{
    if (record.m_pending)
        return;    // a record is pending once
    record.m_pending = true;
    // With one entry per record at most, the kMaxMenus entries cannot overflow.
    m_pending[m_pendingCount++] = &record;
}

uint32_t MenuManager::TextureGroup(int id) const
{
    const Record* const record = Find(Resolve(id));
    return record != nullptr ? record->m_group : 0;
}

// True means that the id is taken and the load has begun, not that the menu has screens: a file
// that does not open or load still leaves a record. m_loaded is set at once, so IsLoaded is true
// while the record is still pending; PendingCount shows whether work is left.
bool MenuManager::LoadMenu(const char* name, int id, bool useZoneLoan)
{
    if (name == nullptr || std::strlen(name) >= kNameBytes)
    {
        TAMSOL_DEV_REPORT("a menu name of %u characters or more is refused\n", kNameBytes);
        return false;
    }
    if (const Record* leaving = Find(id); leaving != nullptr && !leaving->m_loaded)
        (void)ProcessPending();    // the id's unload may finish now
    // A count below kMaxMenus means the search further down finds a free record, which is then
    // used without a null test.
    if (id < 0 || Find(id) != nullptr || m_count >= kMaxMenus)
    {
        TAMSOL_DEV_REPORT("menu %d (\"%s\") is refused: %s\n", id, name,
                          id < 0 ? "its id is negative" : (Find(id) != nullptr ? "it is loaded" : "four menus are loaded"));
        return false;
    }
    // The lowest texture group no loaded menu uses.
    uint32_t group = kFirstTextureGroup;
    // Each pass tests one group against all records and moves on while it is taken. With 36 and 37
    // in use, the passes try 36, 37 and 38 and stop at 38; three other menus at most keep the
    // result at 39 or lower.
    for (bool taken = true; taken;)
    {
        taken = false;
        for (const Record& other : m_records)
            taken |= other.m_id != kNoMenu && other.m_group == group;
        group += taken ? 1 : 0;
    }
    Record* record = nullptr;
    for (Record& free : m_records)
    {
        if (free.m_id == kNoMenu)
        {
            record = &free;
            break;
        }
    }
    record->m_id = id;
    record->m_table = LoadTextTable(name);
    record->m_controller = new MenuPageController();
    record->m_controller->SetShared(&m_shared);
    record->m_controller->SetTextTable(record->m_table);
    // The controller needs the loan choice before the load, because AttachLayout reads it when it
    // allocates.
    record->m_controller->SetZoneLoan(useZoneLoan);
    record->m_loaded = true;
    record->m_unloadWaits = false;
    record->m_group = group;
    std::strcpy(record->m_name, name);
    ++m_count;
    AddPending(*record);

    char path[96];
    std::snprintf(path, sizeof(path), "TERR:%s.MEC", name);
    // A record without a loader counts as finished the next time ProcessPending runs.
    if (!record->m_archive.OpenStreamed(path))
    {
        // The archive has named the file: the menu has no screens.
        QueueSelf();
        return true;
    }
    record->m_loader = new ChunkLoader();
    ChunkResource* resources[2] = {m_pictures, record->m_controller};
    // Without a picture receiver the range starts at the second element, so the loader is given
    // the controller alone.
    ChunkResource* const* first = m_pictures != nullptr ? resources : resources + 1;
    MenuZoneLoan& loan = MenuZoneLoan::Current();
    BufferAllocator* const allocator = useZoneLoan && loan.IsOpen() ? &loan : nullptr;
    if (!record->m_loader->Init(first, resources + 2, 0, allocator) ||
        !record->m_loader->LoadEntryWithArgument(group, &record->m_archive, 0))
        TAMSOL_DEV_REPORT("the menu file \"%s\" does not load; menu %d has no screens\n", path, id);
    QueueSelf();
    return true;
}

// First half of an unload: the record stops counting as loaded and its loader begins to let go.
// Id, controller and archive stay until ProcessPending finds the loader finished and calls Free.
void MenuManager::StartUnload(Record& record)
{
    record.m_loaded = false;
    if (record.m_loader != nullptr)
    {
        record.m_loader->NotifyBeforeDetach();
        record.m_loader->DetachAll();
    }
    UnloadTextTable(record.m_table);
    record.m_table = -1;
}

// A loaded menu starts unloading now, one still loading is marked with m_unloadWaits for
// ProcessPending to unload later, and one already being released is left alone.
void MenuManager::UnloadMenu(int id)
{
    id = Resolve(id);
    Record* const record = Find(id);
    if (record == nullptr || (!record->m_loaded && !record->m_unloadWaits && record->m_pending))
        return;
    // The page and the pointer router refer to the controller, so the menu is closed before the
    // controller can be freed.
    if (m_openId == id)
        CloseMenu(id);
    // MenuPageController::Update reads this flag after its input step and then drops the event it
    // has gathered.
    m_shared.m_menuUnloaded = true;
    if (record->m_pending && record->m_loaded)
    {
        // The load in progress finishes first.
        record->m_unloadWaits = true;
        return;
    }
    if (!record->m_loaded)
        return;
    AddPending(*record);
    StartUnload(*record);
    QueueSelf();
}

void MenuManager::Free(Record& record)
{
    // The loader was set up with the archive and the controller, so it goes before both.
    if (record.m_loader != nullptr)
        DeleteObject(record.m_loader);
    record.m_archive.Close();
    DeleteObject(record.m_controller);
    record.m_id = kNoMenu;
    record.m_loader = nullptr;
    record.m_controller = nullptr;
    record.m_host = nullptr;
    record.m_table = -1;
    record.m_loaded = record.m_unloadWaits = record.m_pending = false;
    record.m_group = 0;
    record.m_name[0] = '\0';
    --m_count;
}

bool MenuManager::ProcessPending()
{
    // Removal moves the last entry into the freed slot, so i stays put: finishing A in [A, B, C]
    // gives [C, B], and C is polled next.
    for (uint32_t i = 0; i < m_pendingCount;)
    {
        Record& record = *m_pending[i];
        if (record.m_loader != nullptr && !record.m_loader->Poll())
        {
            ++i;
            continue;
        }
        // Finished: out of the list.
        m_pending[i] = m_pending[--m_pendingCount];
        record.m_pending = false;
        if (record.m_loaded)
        {
            if (record.m_loader != nullptr)
                record.m_loader->NotifyEntry();
            // A refused layout has been reported by the controller already; this names a file in
            // which no layout was found.
            if (record.m_loader != nullptr && record.m_controller->ScreenCount() == 0 &&
                record.m_controller->Refusal()[0] == '\0')
                TAMSOL_DEV_REPORT("the menu file \"TERR:%s.MEC\" holds no layout; menu %d has no screens\n",
                                  record.m_name, record.m_id);
            // The unload asked for during the load starts here. The record becomes pending again,
            // now with m_loaded false, so the next time it is finished it is freed.
            if (record.m_unloadWaits)
            {
                record.m_unloadWaits = false;
                AddPending(record);
                StartUnload(record);
                i = 0;
            }
        }
        else
        {
            Free(record);
            i = 0;
        }
    }
    // With nothing left Poll returns true, and the cleared flag lets the next QueueSelf add the
    // job again.
    m_queued = m_queued && m_pendingCount != 0;
    return m_pendingCount == 0;
}

// Starts the unloads without waiting; ProcessPending finishes them. UnloadMenu either clears
// m_loaded or sets m_unloadWaits on the record picked, so it is not picked again and the loop
// ends.
void MenuManager::UnloadAll()
{
    if (m_openId >= 0 && m_openId <= 3)
        CloseMenu(m_openId);
    for (;;)
    {
        // In id order.
        Record* next = nullptr;
        for (Record& record : m_records)
        {
            if (record.m_id != kNoMenu && record.m_loaded && !record.m_unloadWaits && (next == nullptr || record.m_id < next->m_id))
                next = &record;
        }
        if (next == nullptr)
            break;
        UnloadMenu(next->m_id);
        if (next->m_unloadWaits)
            continue;
    }
}

// A delay of 3 gives true on two calls, which skips those menu updates; the third makes the switch
// and returns false, so the menu is updated in that same call.
bool MenuManager::TakePendingSwitch()
{
    if (m_switchCountdown <= 0)
        return false;
    if (--m_switchCountdown > 0)
        return true;
    // The request is copied out and cleared before the switch runs, so that one recorded meanwhile
    // is not erased.
    const int menu = m_switchMenu;
    char name[kNameBytes];
    std::memcpy(name, m_switchName, sizeof(name));
    m_switchCountdown = 0;
    m_switchMenu = kNoMenu;
    m_switchName[0] = '\0';
    (void)SwitchToScreen(name, menu, 0);
    return false;
}

void MenuManager::Update(int id)
{
    if (TakePendingSwitch())
        return;
    const Record* const record = Find(Resolve(id));
    // m_host is set only while a menu is open, so a loaded but closed menu is not updated.
    if (record != nullptr && record->m_host != nullptr)
        record->m_host->Update();
}

void MenuManager::ReloadTexts()
{
    const int language = ProfileTextLanguage();
    if (language == m_language)
        return;
    m_language = language;
    for (Record& record : m_records)
    {
        if (record.m_id == kNoMenu || !record.m_loaded)
            continue;
        // The new table is loaded before the old one goes, so a failed load leaves the menu with
        // its present texts.
        const int table = LoadTextTable(record.m_name);
        if (table == -1)
            continue;
        if (m_openId == record.m_id)
            m_openTable = table;
        UnloadTextTable(record.m_table);
        record.m_table = table;
        record.m_controller->SetTextTable(table);
    }
}

bool MenuManager::IsLoaded(int id) const
{
    const Record* const record = Find(Resolve(id));
    return record != nullptr && record->m_loaded;
}

// Opening the menu that is already open enters its screen afresh through SetController, but does
// not register the pointer handler and view a second time. A menu being unloaded cannot be opened.
void MenuManager::OpenMenu(int id)
{
    Record* const record = Find(id);
    if (record == nullptr || !record->m_loaded)
        return;
    if (m_openId != kNoMenu && m_openId != id)
        CloseMenu(m_openId);
    const bool alreadyOpen = m_openId == id;
    m_openId = id;
    record->m_host = m_page;
    m_page->SetController(record->m_controller);
    m_openTable = record->m_table;
    // The pointer reaches the open menu through the screen view it is shown in.
    UiPointerRouter* const router = GetService<UiPointerRouter>(EService_UiPointerRouter);
    if (router != nullptr && !alreadyOpen)
    {
        router->AddHandler(record->m_controller->PointerHandler());
        const ViewportUpdater* const screen = GetService<ViewportUpdater>(EService_ViewportUpdater);
        // The view is remembered so that CloseMenu removes this same one, even if the updater has
        // another by then.
        m_pointerView = screen != nullptr ? screen->GetView() : nullptr;
        if (m_pointerView != nullptr)
            router->AddView(m_pointerView);
    }
    m_page->MenuOpened();
}

void MenuManager::CloseMenu(int id)
{
    id = Resolve(id);
    // With nothing open, kOpenMenu resolves to kNoMenu and would equal m_openId, hence the
    // separate test.
    if (id == kNoMenu || id != m_openId)
        return;
    Record* const record = Find(id);
    if (DefaultMenuHandler* gate = GetService<DefaultMenuHandler>(EService_DefaultMenuHandler))
        gate->MenuClosed();
    if (record != nullptr)
    {
        if (UiPointerRouter* router = GetService<UiPointerRouter>(EService_UiPointerRouter))
        {
            router->RemoveHandler(record->m_controller->PointerHandler());
            if (m_pointerView != nullptr)
                router->RemoveView(m_pointerView);
        }
        m_pointerView = nullptr;
        record->m_host = nullptr;
    }
    m_page->SetController(nullptr);
    m_openId = kNoMenu;
    // A switch still counting down is dropped together with the menu.
    m_switchCountdown = 0;
    m_switchMenu = kNoMenu;
    m_switchName[0] = '\0';
}

bool MenuManager::IsOpen(int id) const
{
    return m_openId != kNoMenu && Resolve(id) == m_openId;
}

const char* MenuManager::GetOpenMenuName() const
{
    const Record* const record = Find(m_openId);
    return record != nullptr ? record->m_name : "";
}

MenuPageController* MenuManager::GetController(int id) const
{
    return ControllerOf(id);
}

uint32_t MenuManager::GetHistoryDepth(int id) const
{
    const MenuPageController* const controller = ControllerOf(id);
    return controller != nullptr ? controller->GetHistoryDepth() : 0;
}

const char* MenuManager::GetScreenName(int id) const
{
    const MenuPageController* const controller = ControllerOf(id);
    return controller != nullptr ? controller->GetScreenName() : "";
}

void MenuManager::RestartScreen(int id)
{
    if (MenuPageController* controller = ControllerOf(id))
        controller->RestartScreen();
}

void MenuManager::Back(int id, bool immediate)
{
    if (MenuPageController* controller = ControllerOf(id))
        controller->Back(immediate);
}

// A positive delay records the request, replacing an earlier one, and returns false. The id is
// resolved here, so kOpenMenu means the menu open at the call, not at the later switch. Without a
// delay the result tells whether the controller found the screen.
bool MenuManager::SwitchToScreen(const char* name, int id, uint32_t delay)
{
    id = Resolve(id);
    if (name == nullptr)
        return false;
    if (delay > 0)
    {
        // The name is copied: the caller's text need not outlive the wait.
        m_switchMenu = id;
        std::snprintf(m_switchName, sizeof(m_switchName), "%s", name);
        m_switchCountdown = int32_t(delay);
        return false;
    }
    MenuPageController* const controller = ControllerOf(id);
    return controller != nullptr && controller->SwitchToScreen(name);
}

bool MenuManager::OpenScreen(const char* name, int id, bool immediate)
{
    MenuPageController* const controller = ControllerOf(id);
    return controller != nullptr && name != nullptr && controller->OpenScreen(name, immediate);
}

void MenuManager::SetFocus(int id, int32_t index)
{
    if (MenuPageController* controller = ControllerOf(id))
        controller->SetFocus(index);
}

int32_t MenuManager::GetFocus(int id) const
{
    const MenuPageController* const controller = ControllerOf(id);
    return controller != nullptr ? controller->GetFocus() : 0;
}

void MenuManager::UnloadLevelMenu(int id)
{
    CloseMenu(id);
    UnloadMenu(id);
}

void MenuManager::Draw(MenuDrawTarget& target)
{
    m_page->Draw(target);
}

// Runs during static initialisation and gives the registry a creator for each of the three
// services.
static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<MenuManager>, EService_MenuManager);
    RegisterService(&CreateOnHeap<DefaultMenuHandler>, EService_DefaultMenuHandler);
    RegisterService(&CreateOnHeap<MenuSoundLoader>, EService_MenuSoundLoader);
}};
