#pragma once

#include "core/app/flow/GameState.h"
#include "core/time/EventListener.h"

#include <cstdint>
#include <memory>

class FrontendProfileScreen;
class MenuManager;

/// The title and main menu. Service 137: the legal notice, the title with its quit question, the
/// profile screen of a new or loaded game, the credits film and the developer menu, over the
/// moving background film. Leaving for a level switches the flow back to the boot (134).
class MainFrontendState final : public GameState, public EventListener
{
public:
    /// The front end's steps.
    enum EStep : int
    {
        EStep_Load = 0,
        EStep_Title = 1,
        EStep_LegalNotice = 2,
        EStep_ProfileScreen = 4,
        EStep_ToTitle = 5,
        EStep_Credits = 6,
        EStep_DevMenu = 7,
        EStep_Leave = 8,
    };
    static constexpr int kFrontEndMenu = 0;
    static constexpr int kOptionsMenu = 3;
    static constexpr uint32_t kLegalNoticeMs = 5000;
    static constexpr int kQuitTicks = 30;
    static constexpr const char* kCreditsFilm = "FMV\\CREDITS.XMV";

    MainFrontendState();
    ~MainFrontendState() override;

    void Enter() override;
    void Exit() override;
    void Update() override;
    void OnEvent(const char* name, const char* argument) override;

    int GetStep() const { return m_step; }
    int GetActiveMenu() const { return m_activeMenu; }
    int GetQuitCountdown() const { return m_quitCountdown; }
    FrontendProfileScreen& GetProfileScreen() { return *m_profileScreen; }

private:
    void StepLoad(MenuManager& menus);
    void StepTitle(MenuManager& menus);
    void StepLegalNotice(MenuManager& menus);
    void StepProfileScreen();
    void StepLeave(MenuManager& menus);
    void GoToTitle(MenuManager& menus);
    void OpenProfileScreen(bool load, bool commandLine);
    void StartNewGame();
    bool HandleTitleEvent(const char* name);
    void TickQuitCountdown();
    /// Escape went down in this tick (down now, not down at the tick before).
    static bool EscapePressed();

    std::unique_ptr<FrontendProfileScreen> m_profileScreen;
    int64_t m_enteredAt = 0;
    int m_step = EStep_Load;
    int m_activeMenu = kFrontEndMenu;
    uint32_t m_legalDeadline = 0;
    int m_quitCountdown = 0;
    bool m_listening = false;
};

/// The milliseconds of the game clock, wrapping at 32 bits.
uint32_t FrontEndTickMs();
/// Whether `now` has reached `deadline`, both wrapping milliseconds: by their difference, so the
/// wrap of the clock changes nothing.
inline bool HasReachedTick(uint32_t now, uint32_t deadline)
{
    return int32_t(now - deadline) >= 0;
}
