#include "core/app/application/ExitCallbackList.h"

#include <cstdlib>
#include <new>

namespace
{

// The list outlives every other static: it is constant-initialised and has its walker run by
// atexit, so it is never destroyed before a callback that registers late.
union ProcessList
{
    constexpr ProcessList() : m_list() {}
    ~ProcessList() {}
    ExitCallbackList m_list;
};

constinit ProcessList s_processList;

void RunProcessList()
{
    s_processList.m_list.RunAll();
}

} // namespace

bool ExitCallbackList::Register(ExitCallback callback)
{
    if (callback == nullptr)
    {
        return false;
    }
    Record* const record = new (std::nothrow) Record{callback, m_head};
    if (record == nullptr)
    {
        return false;
    }
    m_head = record;
    return true;
}

void ExitCallbackList::RunAll()
{
    while (m_head != nullptr)
    {
        Record* const record = m_head;
        m_head = record->m_next;
        const ExitCallback callback = record->m_callback;
        delete record;
        callback();
    }
}

ExitCallbackList& ExitCallbackList::Instance()
{
    static const bool walkerRegistered = std::atexit(&RunProcessList) == 0;
    static_cast<void>(walkerRegistered);
    return s_processList.m_list;
}
