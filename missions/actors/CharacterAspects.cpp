/*
 * Keeps a short list of controllers for each aspect in order of registration and answers with the
 * tail, so removing the newest hands the aspect back to the one before it.
 */
#include "missions/actors/CharacterAspects.h"

void CharacterControllerLists::Add(int32_t aspect, CharacterAspectController* controller)
{
    if (!IsAspect(aspect) || controller == nullptr)
        return;
    auto& list = m_lists[aspect];
    if (list.IsFull())
        list.PopFront();
    // A controller already listed keeps its place: adding it again does not make it the newest.
    if (list.Find(controller) == list.End())
        list.PushBack(controller);
}

void CharacterControllerLists::Remove(int32_t aspect, CharacterAspectController* controller)
{
    if (IsAspect(aspect))
        m_lists[aspect].RemoveValue(controller);
}

CharacterAspectController* CharacterControllerLists::Newest(int32_t aspect)
{
    if (!IsAspect(aspect) || m_lists[aspect].IsEmpty())
        return nullptr;
    return m_lists[aspect].Tail()->m_value;
}

uint32_t CharacterControllerLists::Count(int32_t aspect) const
{
    return IsAspect(aspect) ? m_lists[aspect].Count() : 0;
}
