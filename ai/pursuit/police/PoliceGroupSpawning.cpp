#include "ai/pursuit/police/PoliceResponseGroup.h"

PoliceResponseGroup::~PoliceResponseGroup() = default;
void PoliceResponseGroup::SetViewers(const Viewers&) {}
PoliceDataRecordA* PoliceResponseGroup::AddOfficerOnFoot(const Vector4&, float) { return nullptr; }
PoliceDataRecordB* PoliceResponseGroup::AddPoliceVehicle(const Vector4&, float, const Vector4&, int32_t, bool) { return nullptr; }
PoliceDataRecordB* PoliceResponseGroup::AddPoliceUnit(const Vector4&, float) { return nullptr; }
void PoliceResponseGroup::RemoveMember(PoliceDataRecordA*) {}
void PoliceResponseGroup::RemoveVehicleRecord(PoliceDataRecordB*) {}
void PoliceResponseGroup::ClearGroup() {}
bool PoliceResponseGroup::RemovePoliceUnit(uint32_t) { return false; }
void PoliceResponseGroup::ReleaseFromVehicleAi(PoliceDataRecordA&) {}
void PoliceResponseGroup::HandToFootAi(PoliceDataRecordA&) {}
uint32_t PoliceResponseGroup::SubmitHudMarkers(bool) const { return 0; }
void PoliceResponseGroup::Maintain() { if (m_spawnCountdown > 0) --m_spawnCountdown; }
void PoliceResponseGroup::OnCharacterEvent(int32_t, int32_t, int32_t, CharacterInterface*) {}
