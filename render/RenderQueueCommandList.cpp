/*
 * Gathers command pointers, without copying or owning the commands, in a fixed array and passes
 * them to the queue under their own keys.
 */
#include "render/RenderQueueCommandList.h"

#include "render/RenderQueue.h"

int32_t RenderCommandList::Initialise()
{
    m_count = 0;
    return 0;
}

void RenderCommandList::Shutdown()
{
    m_count = 0;
}

bool RenderCommandList::Add(RenderCommand* command)
{
    if (m_count >= kCapacity)
        return false;
    m_commands[m_count++] = command;
    return true;
}

uint32_t RenderCommandList::AppendAll(RenderCommand* const* commands, uint32_t count)
{
    uint32_t added = 0;
    while (added < count && Add(commands[added]))
        ++added;
    return added;
}

void RenderCommandList::Translate(RenderQueue& queue)
{
    for (uint32_t i = 0; i < m_count; ++i)
    {
        RenderCommand* command = m_commands[i];
        // One invalid type ends the whole pass: of types 2, 9, 3 only the first gets an entry.
        if (command->m_type >= kFirstInvalidType)
            return;
        queue.AddCommandEntry(command, command->m_key);
    }
}

void RenderCommandList::ExecuteCommand(RenderCommand& /*command*/)
{
}
