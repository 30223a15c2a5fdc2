#pragma once

#include "missions/nodes/presentation/TutorialMessageNode.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/PlaySessionScript.h"

/// Reads a mission's tutorial boxes as a player does: once a box is shown, Backspace is pressed,
/// and let go on the next call. A run that only wants the world going again calls it every frame.
class TutorialBoxKeys
{
public:
    void OnFrame()
    {
        const TutorialMessageNode* const head = TutorialMessageNode::GetQueueHead();
        const bool shown = head != nullptr && head->GetTutorialState() == TutorialMessageNode::ETutorialState_Shown;
        const bool press = shown && !m_held;
        if (press)
            ++m_presses;
        HoldScriptedKey(DemoKeys::kBackspace, m_held, press);
    }
    int32_t GetPresses() const { return m_presses; }

private:
    bool m_held = false;
    int32_t m_presses = 0;
};
