#pragma once

/// A routine run once at process exit.
using ExitCallback = void (*)();

/// Routines that release process-wide statics at exit, run from the most recently registered to the
/// first. The process-wide list hands its walker to std::atexit the first time it is reached.
/// Registration happens during static initialisation or on the main thread; nothing is locked.
class ExitCallbackList
{
public:
    constexpr ExitCallbackList() = default;
    ExitCallbackList(const ExitCallbackList&) = delete;
    ExitCallbackList& operator=(const ExitCallbackList&) = delete;
    ~ExitCallbackList() { RunAll(); }

    /// Puts the callback at the front of the list; false (nothing registered) for a null callback
    /// or when no record could be allocated.
    bool Register(ExitCallback callback);

    /// Calls every callback, newest first, emptying the list; a callback registered meanwhile is
    /// run too, before the older ones.
    void RunAll();

    /// The process-wide list.
    static ExitCallbackList& Instance();

private:
    /// One registration.
    struct Record
    {
        ExitCallback m_callback = nullptr;
        Record* m_next = nullptr;
    };

    Record* m_head = nullptr;
};

/// Registers with the process-wide list.
inline bool RegisterExitCallback(ExitCallback callback)
{
    return ExitCallbackList::Instance().Register(callback);
}
