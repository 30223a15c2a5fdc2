/*
 * Passes service teardowns to one optional observer. The raw form drops invalid numbers
 * unreported, and notifies before destroying so that the observer runs ahead of the release.
 */
#include "world/ServiceTeardown.h"

namespace
{
ServiceTeardownObserver s_observer = nullptr;
}

void SetServiceTeardownObserver(ServiceTeardownObserver observer)
{
    s_observer = observer;
}

void NotifyServiceTeardown(int serviceNumber, EServiceTeardown form)
{
    if (s_observer != nullptr)
        s_observer(serviceNumber, form);
}

void DestroyServiceRaw(int serviceNumber)
{
    if (!IsServiceNumber(serviceNumber))
        return;
    NotifyServiceTeardown(serviceNumber, EServiceTeardown_Raw);
    DestroyPlainService(serviceNumber);
}
