#pragma once

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"

/// Starts profile autosaves and shows the saving notice. Service 193.
class AutosaveTrigger
{
public:
    /// Ticks the saving notice stays up (two seconds).
    static constexpr int kNoticeTicks = 240;
    /// GetNoticeState while the notice is up.
    static constexpr int kNoticeShown = 2;

    virtual ~AutosaveTrigger() = default;
    /// One game tick of the notice's countdown.
    virtual void UpdateNotice();
    /// With a current save: shows the notice, stores the edited vehicle and writes the save.
    /// False, doing nothing, without a current save.
    virtual bool StartWithNotice();
    /// The same without the notice.
    virtual bool StartSilently();
    /// kNoticeShown while the notice timer runs, else 0.
    virtual int GetNoticeState() const { return m_noticeTicks > 0 ? kNoticeShown : 0; }
    bool IsNoticeShown() const { return GetNoticeState() == kNoticeShown; }
    /// Starts asked for so far, with or without a current save.
    int GetStartCount() const { return m_starts; }

private:
    bool Start(bool notice);

    int m_noticeTicks = 0;
    int m_starts = 0;
};

TAMSOL_SERVICE_TYPE(EService_AutosaveTrigger, AutosaveTrigger);
