#pragma once

#include "control/camera/modes/CameraMode.h"
#include "core/app/flow/GameState.h"
#include "core/time/EventListener.h"
#include "game/garage/GaragePages.h"
#include "game/garage/GarageShop.h"
#include "game/garage/GarageTurntable.h"
#include "game/ingame/GarageControllerWatch.h"
#include "game/ingame/GarageVisitServices.h"
#include "sound/music/MusicTrack.h"

#include <cstdint>

class GuiQueryChannel;
class MenuManager;

/// The camera while the garage shows: it looks from the turntable's orbit at the car on it.
class GarageTurntableCamera final : public CameraMode
{
public:
    explicit GarageTurntableCamera(const GarageTurntable& turntable) : m_turntable(turntable) {}
    void GetMatrix(Matrix44& out) const override { out = m_turntable.GetCameraMatrix(); }
    /// The garage state moves the turntable itself.
    void Update() override {}
    void ApplyToView(CameraViewParameters& view) override;

private:
    const GarageTurntable& m_turntable;
};

/// The garage (service 152), the child of play that is current while the player is in a garage:
/// the garage menu's "ve_" events and "ve_stat_" queries choose a stored vehicle, show it turning
/// on the turntable, buy for it through the shop and its pages, and leave with it (drive out,
/// teleport or test run), asking first where the menu's dialog confirms.
class GarageState final : public GameState, public EventListener
{
public:
    /// The garage menu's slot.
    static constexpr int kMenuId = 2;
    static constexpr uint32_t kNoSelection = 201;
    static constexpr float kPreviewDelay = 1.5f;
    static constexpr float kTickSeconds = 1.0f / 120.0f;
    /// Ticks before the menu takes input again after "ve_enable_input".
    static constexpr int kInputTicks = 15;
    static constexpr uint32_t kBodyVariants = 5;
    static constexpr int32_t kBodyPriceIndex = 18;
    /// Model ids past this name no model: their text is the table's text 100.
    static constexpr uint32_t kLastNamedModel = 98;
    static constexpr uint32_t kUnnamedModelText = 100;
    static constexpr int kModelNameTable = 2;
    /// Entries of a vehicle category's list.
    static constexpr int kCategoryEntries = 20;
    static constexpr int kCategoryCount = 8;
    static constexpr uint32_t kMenuInputFlag = 1;
    /// The model every garage holds from the first visit.
    static constexpr uint32_t kFirstVisitModel = 47;
    /// The music channel's slot of the garage's one-track playlist, played with this flag.
    static constexpr int kMusicSlot = 5;
    static constexpr uint8_t kMusicFlags = 1;
    /// Tutorial: ticks before the first line, the speech files, the nag lines of each group.
    static constexpr int kTutorialStartTicks = 30;
    static constexpr int kSpeechFiles = 14;
    static constexpr int kLastSpokenLine = 13;
    static constexpr int kNagLines = 3;
    static constexpr int kFirstNagFile[2] = {9, 12};
    static constexpr int32_t kFakeDamage = 10;
    /// The black fade the garage opens with, seconds.
    static constexpr float kEntryFadeSeconds = 0.75f;

    GarageState();
    ~GarageState() override;

    void Enter() override;
    void Update() override;
    void Exit() override;
    void OnEvent(const char* name, const char* argument) override;
    /// Ends the visit: the menu goes, the chosen vehicle leaves at the garage's exit with the
    /// player in it (on foot without one), and play takes over again.
    void Leave();

    uint32_t GetSelection() const { return m_selection; }
    const char* GetPendingAction() const { return m_pending; }
    bool IsLeaving() const { return m_leaving; }
    int32_t GetGarage() const { return m_garage; }
    GarageShop& GetShop() { return m_shop; }
    const GarageTurntable& GetTurntable() const { return m_turntable; }
    const GarageTurntableCamera& GetCamera() const { return m_camera; }

private:
    void OnAction(const char* name, const char* argument);
    void OnQuery(const char* name, const char* argument);
    /// "exit", "save" and "testrun": asked first, carried out once confirmed. While a confirmation
    /// runs a second one is ignored.
    void AskOrCarryOut(const char* action);
    void CarryOut(const char* action);
    void Confirm();
    void DropConfirmation();
    void Overwrite();
    void SelectionAction(const char* name);
    int32_t SelectionQuery(const char* name) const;
    /// Steps through the current category's list to the next stored model; false after a whole
    /// round without one.
    bool StepCategory(int direction);
    void Select(uint32_t modelWord);
    void BodyworkAction(const char* name, const char* argument);
    int32_t BodyworkQuery(const char* name, const char* argument) const;
    void BuyAction(const char* name);
    void TeleportAction(const char* name);
    int32_t TeleportQuery(const char* name) const;
    float StatsBar(const char* name) const;
    int32_t CategoryIcon(int icon) const;
    void ApplyPageReply(const GaragePageReply& reply);
    void UpdatePreview();
    /// Borrows the city streamer's zone; false after the quit bound (one report).
    bool BorrowZone();
    void TutorialAction(const char* name);
    /// -1 when the name is no tutorial query.
    int32_t TutorialQuery(const char* name, const char* argument);
    void UpdateTutorial(MenuManager* menus);
    /// Tutorial speech file 1-14 as the music channel's one-track playlist.
    void PlaySpeech(int file);
    void PrepareMusic(bool nowGarage);
    void RestoreMusic();
    void OpenScreen(const char* screen);
    void Back();
    bool IsTutorial() const;

    GarageShop m_shop;
    GaragePages m_pages;
    GarageVisitServices m_visit;
    GarageControllerWatch m_controller;
    GarageTurntable m_turntable;
    GarageTurntableCamera m_camera{m_turntable};
    int32_t m_garage = 0;
    uint32_t m_selection = kNoSelection;
    uint32_t m_remembered = kNoSelection;
    float m_previewDelay = 0.0f;
    int m_inputCountdown = 0;
    int m_category = -1;
    /// The custom body variant previewed and the one the vehicle had on entering the page.
    uint32_t m_bodyVariant = 0;
    uint32_t m_bodyOnEntry = 0;
    int m_categoryEntry = 0;
    char m_pending[64] = {};
    bool m_confirmLock = false;
    bool m_leaving = false;
    bool m_subscribed = false;
    bool m_menuOpen = false;
    bool m_loadingOpened = false;
    bool m_zoneLoaned = false;
    /// The tutorial: its start delay, its clock (ticks since it started), whether a timed widget
    /// or the first button shows, and the next nag line of each group.
    int m_tutorialDelay = 0;
    int64_t m_tutorialTicks = 0;
    bool m_tutorialClock = false;
    bool m_timerShown = false;
    bool m_firstButtonShown = false;
    int m_nextNag[2] = {};
    /// The garage's music, and what the music channel played before it.
    MusicTrack m_track;
    PlaylistOrder m_order;
    bool m_musicStarted = false;
    int m_savedMusicIndex = -1;
    uint8_t m_savedMusicFlags = 0;
};

/// The factory of service 152.
GameState* CreateGarageState();
