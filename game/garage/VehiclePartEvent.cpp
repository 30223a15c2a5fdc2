/*
 * Fills the record of a part's damage and packs its fields into a vehicle message.
 */
#include "game/garage/VehiclePartEvent.h"

#include "vehicles/bodies/VehicleMessage.h"

void VehiclePartEvent::Init(int32_t partIndex, float amountA, float amountB, int32_t extra, uint8_t flag)
{
    m_kind = kKind;
    m_partIndex = partIndex;
    m_amountA = amountA;
    m_amountB = amountB;
    m_extra = extra;
    m_flag = flag;
}

void VehiclePartEvent::WriteMessage(VehicleMessage& out) const
{
    // Starts from a default message, so nothing the caller left in it survives beside the words
    // written below.
    out = VehicleMessage{};
    out.m_kind = int32_t(m_kind);
    out.SetWord(1, uint32_t(m_partIndex));
    out.SetFloat(2, m_amountA);
    out.SetFloat(3, m_amountB);
    out.SetWord(4, uint32_t(m_extra));
    out.SetWord(5, m_flag);
}
