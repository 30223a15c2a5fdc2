#include "ai/population/radio/PoliceRadioChatter.h"

PoliceRadioChatter::PoliceRadioChatter()
    : m_random(RandomGenerator::kDefaultSeed)
{
}
