#pragma once

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"
#include "core/time/Job.h"

/// The page gate that gated menus consult before they draw and update. Service 81, made and
/// destroyed by the menu manager. This system's gate lets every screen show.
class DefaultMenuHandler : public Job
{
public:
    virtual bool ScreenEntered(const char* screenName, int screenValue)
    {
        (void)screenName, (void)screenValue;
        return false;
    }
    virtual void ExitsDone() {}
    virtual void MenuClosed() {}
    virtual bool MayShow(const char* screenName)
    {
        (void)screenName;
        return true;
    }
    /// The texture group a gated menu draws with; 0 keeps the menu's own.
    virtual int GroupOverride() { return 0; }
    virtual bool Ready() { return true; }
    bool Poll() override { return true; }
};

TAMSOL_SERVICE_TYPE(EService_DefaultMenuHandler, DefaultMenuHandler);
