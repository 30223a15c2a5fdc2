/*
 * Keeps one shared capsule table of fixed size; once its 64 slots are taken, an add changes
 * nothing and answers false.
 */
#include "world/MissionCharacterCapsules.h"

MissionCharacterCapsules& MissionCharacterCapsules::Get()
{
    static MissionCharacterCapsules s_capsules;
    return s_capsules;
}

bool MissionCharacterCapsules::Add(const Vector4& position)
{
    if (m_count >= kCapacity)
        return false;
    m_capsules[m_count++] = MissionCharacterCapsule{position, kHeight, kRadius};
    return true;
}
