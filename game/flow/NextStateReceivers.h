#pragma once

/// One receiver of the game flow's next state after a level is left. Receivers link themselves
/// into one process-wide circular list for their lifetime; SendNextState hands an id to each of
/// them in the order they were linked. Main thread only.
class NextStateReceiver
{
public:
    /// Links the receiver at the tail of the list.
    NextStateReceiver();
    /// Unlinks it.
    virtual ~NextStateReceiver();
    NextStateReceiver(const NextStateReceiver&) = delete;
    NextStateReceiver& operator=(const NextStateReceiver&) = delete;

    /// Takes the game flow's next state id.
    virtual void ReceiveNextState(int stateId) = 0;

private:
    /// The list's head, which receives nothing.
    struct HeadTag
    {
    };
    explicit NextStateReceiver(HeadTag);
    static NextStateReceiver& Head();
    friend void SendNextState(int stateId);

    NextStateReceiver* m_previous;
    NextStateReceiver* m_next;
};

/// Hands the id to every linked receiver in turn.
void SendNextState(int stateId);
