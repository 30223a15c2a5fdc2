#pragma once

#include <cstdint>

/// The world's time scale as the countdown reads it: 0 paused, 1 normal, above 1 while the world
/// fast-forwards behind a fade. The game flow installs its game speed here.
class TimeScaleSource
{
public:
    virtual ~TimeScaleSource() = default;

    virtual float GetTimeScale() const = 0;
};

/// Makes `source` the one the countdown asks (null: none, which reads as normal speed); answers
/// the previous one. Main thread.
const TimeScaleSource* InstallTimeScaleSource(const TimeScaleSource* source);
const TimeScaleSource* GetTimeScaleSource();

/// A countdown of the game flow, in milliseconds of the host's tick count. Kinds 1 to 4 run out
/// by themselves; any other non-zero kind runs until it is started again with kind 0. Service 194,
/// made by the game flow's root state when it is entered.
class CountdownTimer
{
public:
    /// Kinds that run out at their deadline.
    static constexpr int kFirstTimedKind = 1;
    static constexpr int kLastTimedKind = 4;
    /// Length of a timed countdown started with 0 milliseconds.
    static constexpr uint32_t kDefaultMilliseconds = 1000;
    /// The game state that plays a video: while it is current a fast-forward does not keep the
    /// countdown running.
    static constexpr int kFmvPlaybackStateService = 156;

    CountdownTimer() = default;
    virtual ~CountdownTimer() = default;
    CountdownTimer(const CountdownTimer&) = delete;
    CountdownTimer& operator=(const CountdownTimer&) = delete;

    /// A timed kind gets a deadline `milliseconds` from now (1000 when 0); any other kind is
    /// stored with no deadline (0 stops the countdown).
    virtual void Start(int kind, uint32_t milliseconds);
    /// Ends a timed countdown once its deadline has come; other kinds stay as they are.
    virtual void Update();
    /// True while the world fast-forwards (unless a video is playing); otherwise while the kind
    /// is not 0.
    virtual bool IsRunning() const;

    int GetKind() const { return m_kind; }
    uint32_t GetDeadline() const { return m_deadline; }

private:
    static bool IsTimedKind(int kind) { return kind >= kFirstTimedKind && kind <= kLastTimedKind; }

    int m_kind = 0;              ///< 0: not running
    uint32_t m_deadline = 0;     ///< tick count (ms) at which a timed kind ends
};
