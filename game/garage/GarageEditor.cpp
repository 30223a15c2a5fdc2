/*
 * Ties one vehicle to one garage slot and keeps three things in step: the vehicle, the working
 * set-up m_setup with its tuned handling m_tuned, and the slot's record in the profile.
 * BindVehicle makes the tie and hands the vehicle pointers to both members; ApplyTuning recomputes
 * the handling and writes the set-up back; StoreSnapshot saves set-up and condition;
 * ReleaseVehicle unties. TakePlayerVehicle runs this at a garage visit, choosing a free slot or
 * slot 0. The tracked slot outlives the vehicle, so that RebindSavedVehicle can tie a new body to
 * the same record.
 */
#include "game/garage/GarageEditor.h"

#include "core/registry/StaticRegistration.h"
#include "game/garage/GarageData.h"
#include "game/garage/GarageFelony.h"
#include "game/garage/GarageFlags.h"
#include "game/codec/ProfileLayout.h"
#include "core/registry/ServiceTable.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleModelTable.h"
#include "vehicles/VehicleTuning.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehicleMessage.h"

#include <cstring>

namespace
{
/// Messages to the vehicle.
constexpr int32_t kMessageGarageEntry = 57;

// An empty slot is passed through as it is, because taking a subspan beyond the end would be
// undefined.
std::span<uint8_t> SnapshotOf(std::span<uint8_t> slot)
{
    return slot.empty() ? slot : slot.subspan(GarageLayout::kSnapshot, GarageLayout::kSnapshotSize);
}

// Copies the bytes out instead of casting the slot's pointer, so the record needs no particular
// alignment. An empty slot gives a default set-up.
VehicleSetup LoadSetup(std::span<const uint8_t> slot)
{
    VehicleSetup setup;
    if (!slot.empty())
        std::memcpy(static_cast<void*>(&setup), slot.data() + GarageLayout::kSetup, sizeof(VehicleSetup));
    return setup;
}
} // namespace

// Built on the first call, so the registration at the end of the file can ask for it whatever the
// order of static initialisation.
GarageEditor& GarageEditor::Get()
{
    static GarageEditor s_editor;
    return s_editor;
}

GarageSlots GarageEditor::Slots() const
{
    return GarageData::GetSlots();
}

uint32_t GarageEditor::ModelWord(const VehicleBody* vehicle) const
{
    const VehicleDefinition* const definition = vehicle != nullptr ? vehicle->GetDefinition() : nullptr;
    return definition != nullptr ? definition->GetModelId() : GarageSlots::kEmptyWord;
}

void GarageEditor::SendMessage(VehicleBody* vehicle, int32_t kind)
{
    if (vehicle == nullptr)
        return;
    VehicleMessage message;
    message.m_kind = kind;
    vehicle->HandleMessage(message);
}

void GarageEditor::StoreSetup()
{
    const std::span<uint8_t> slot = Slots().GetSlot(m_slot);
    if (slot.empty())
        return;
    // The whole set-up area is cleared first, so bytes the struct does not cover hold zeros and
    // not remains of an earlier record.
    std::memset(slot.data() + GarageLayout::kSetup, 0, GarageLayout::kSetupSize);
    std::memcpy(slot.data() + GarageLayout::kSetup, static_cast<const void*>(&m_setup), sizeof(VehicleSetup));
}

// ---- The garage as the game asks for it ------------------------------------------------------

void GarageEditor::StoreSnapshot()
{
    if (m_vehicle == nullptr)
        return;
    StoreSetup();
    const std::span<uint8_t> snapshot = SnapshotOf(Slots().GetSlot(m_slot));
    if (!snapshot.empty())
        (void)m_vehicle->WriteState(snapshot);
}

// For a vehicle that is going away: it is not called, only the pointers to it are dropped. Unlike
// ReleaseVehicle this keeps m_slot.
void GarageEditor::ForgetVehicle(const VehicleBody& vehicle)
{
    if (m_preview == &vehicle)
        m_preview = nullptr;
    if (m_vehicle != &vehicle)
        return;
    m_vehicle = nullptr;
    m_model = nullptr;
}

void GarageEditor::ReleaseVehicle()
{
    // The vehicle was given pointers to m_setup and m_tuned, which the next binding overwrites, so
    // it has to let go of them before it is dropped.
    if (m_vehicle != nullptr)
        m_vehicle->SetSetup(nullptr, nullptr, {});
    if (m_preview == m_vehicle)
        m_preview = nullptr;
    m_vehicle = nullptr;
    m_model = nullptr;
    m_slot = kNoSlot;
}

bool GarageEditor::StoreVehicle(uint32_t modelWord)
{
    return GarageData::StoreVehicle(modelWord);
}

void GarageEditor::ReapplyTestRunSetup()
{
    if (m_vehicle == nullptr || m_model == nullptr)
        return;
    // The handling is recomputed from m_setup before the vehicle is given both. ApplyTuning also
    // writes m_setup to the slot, so a restored test-run backup reaches the profile too.
    ApplyTuning();
    m_vehicle->SetSetup(&m_setup, &m_tuned, SnapshotOf(Slots().GetSlot(m_slot)));
}

// ---- The edited vehicle ------------------------------------------------------------------------

bool GarageEditor::BindVehicle(int slot, bool isNew, VehicleBody* vehicle)
{
    GarageSlots slots = Slots();
    const VehicleDefinition* const definition = vehicle != nullptr ? vehicle->GetDefinition() : nullptr;
    // The checks come before any change, so a failed call leaves the present binding as it was.
    if (definition == nullptr || slots.GetSlot(slot).empty())
        return false;
    const bool sameVehicle = vehicle == m_vehicle;
    if (m_vehicle != nullptr && !sameVehicle)
        ReleaseVehicle();
    const uint32_t vehicleWord = ModelWord(vehicle);
    // Has to be worked out before m_slot is overwritten below. It is true only when this vehicle
    // already runs on m_setup for this very slot.
    bool usesSlotRecord = sameVehicle && m_slot == slot && vehicle->GetSetup() == &m_setup;
    m_model = &definition->GetHandling();
    m_slot = slot;
    m_vehicle = vehicle;
    const uint32_t slotWord = slots.GetModelWord(slot);
    // The slot may meanwhile name another model. The vehicle is then detached, so that its set-up
    // is not taken for this slot's and the branch below sees it without one.
    if (usesSlotRecord && slotWord != GarageSlots::kEmptyWord &&
        GarageSlots::ModelId(slotWord) != GarageSlots::ModelId(vehicleWord))
    {
        vehicle->SetSetup(nullptr, nullptr, {});
        usesSlotRecord = false;
    }
    const std::span<uint8_t> record = slots.GetSlot(slot);
    // Entered for a new tie or a changed body variant. With neither a set-up on the vehicle nor
    // `isNew`, the slot's record is left untouched and loaded further down, which is how a saved
    // vehicle comes back.
    if (!usesSlotRecord || GarageSlots::BodyVariant(slotWord) != GarageSlots::BodyVariant(vehicleWord))
    {
        m_tuned = *m_model;
        // The vehicle's set-up (its own, or the one it had from another slot) goes with it.
        VehicleSetup* const own = vehicle->GetSetup();
        if (own != nullptr)
        {
            // `own` may point at m_setup itself, for instance when the edited vehicle moves to
            // another slot, so the value is copied before the slot and m_setup change.
            const VehicleSetup copy = *own;
            slots.ResetSlot(slot);
            m_setup = copy;
            StoreSetup();
            (void)vehicle->WriteState(SnapshotOf(record));
        }
        else if (isNew)
        {
            // A fresh set-up in the model's colour for the vehicle's paint: the colour word's three
            // top bytes, from the highest, are red, green and blue.
            slots.ResetSlot(slot);
            // Loading from the slot just reset gives the starting set-up, to which only the colour
            // is added.
            m_setup = LoadSetup(record);
            const uint32_t paint = uint32_t(vehicle->GetPaint()) & (kPaintCount - 1);
            const uint32_t colour = m_model->GetWord(int32_t(kFirstPaintValue + paint));
            // A colour word of 0x336699FF gives red 0x33, green 0x66 and blue 0x99; the lowest
            // byte is not used.
            m_setup.SetColourBytes(uint8_t(colour >> 24), uint8_t(colour >> 16), uint8_t(colour >> 8));
            StoreSetup();
            StoreFelony();
            (void)vehicle->WriteState(SnapshotOf(record));
        }
    }
    m_setup = LoadSetup(record);
    // Must precede ApplyTuning, which reads the body variant from the slot's model word and not
    // from the vehicle.
    slots.SetModelWord(slot, vehicleWord);
    vehicle->SetSetup(&m_setup, &m_tuned, SnapshotOf(record));
    ApplyTuning();
    if (!isNew)
    {
        // Only a vehicle bound as not new takes on the slot's recorded condition and felony; a new
        // one keeps its own.
        vehicle->ApplyState(SnapshotOf(record));
        RestoreFelony();
    }
    m_engineSwapped = false;
    DecideEngineOrder();
    m_colourChanged = false;
    return true;
}

void GarageEditor::TakePlayerVehicle(VehicleBody* playerVehicle)
{
    GarageSlots slots = Slots();
    // Slot 0 serves as the place for a vehicle without a stored slot, so its old occupant's word
    // is cleared at the start of each visit.
    slots.SetModelWord(0, GarageSlots::kEmptyWord);
    // Saves the previously edited vehicle while m_slot and m_setup still belong to it.
    StoreSnapshot();
    m_overwritePending = false;
    if (playerVehicle == nullptr || playerVehicle->GetDefinition() == nullptr)
    {
        // On foot: nothing the garage can register, so nothing is edited.
        ReleaseVehicle();
        m_entryModelWord = GarageSlots::kEmptyWord;
        return;
    }
    m_entryModelWord = ModelWord(playerVehicle);
    // A vehicle already tied to a stored slot keeps it. Searching again would find its own model
    // stored and push it into slot 0.
    if (!(m_slot != 0 && playerVehicle == m_vehicle))
    {
        // Without reuse, 0 means the model is already stored or no slot is free. With models 12
        // and 40 in slots 1 and 2 and slot 3 free, arriving in model 40 gives slot 0 and a pending
        // overwrite, while model 41 gets slot 3.
        const int found = FindSlotForModel(m_entryModelWord, false);
        if (found == 0)
        {
            m_overwritePending = true;
            if (playerVehicle != m_vehicle && m_slot == 0)
                ReleaseVehicle();
        }
        (void)BindVehicle(found, true, playerVehicle);
    }
    m_trackedSlot = m_slot;
    ComputeStatFactors();
    SendMessage(playerVehicle, kMessageGarageEntry);
}

int GarageEditor::RebindSavedVehicle(VehicleBody* vehicle)
{
    // Needs a tracked slot and no edited vehicle; the binding is tried only when both hold.
    // Passing false for `isNew` makes the new body take its condition and felony from the record.
    if (m_trackedSlot < 0 || m_vehicle != nullptr || !BindVehicle(m_trackedSlot, false, vehicle))
        return -1;
    return m_slot;
}

void GarageEditor::SetTrackedSlot(VehicleBody* vehicle)
{
    // Naming a vehicle other than the edited one, or null, ends the tracking.
    m_trackedSlot = vehicle != nullptr && vehicle == m_vehicle ? m_slot : -1;
}

void GarageEditor::UpdateTrackedRecord()
{
    if (m_trackedSlot >= 0 && m_trackedSlot == m_slot && m_vehicle != nullptr)
        StoreFelony();
}

void GarageEditor::ApplyTuning()
{
    if (m_model == nullptr)
        return;
    // Storing at the end keeps the slot's record equal to m_setup, so an edit needs only a change
    // of m_setup and this call.
    const uint32_t word = Slots().GetModelWord(m_slot);
    VehicleTuning::ApplyToHandling(m_setup, m_tuned, *m_model, GarageSlots::BodyVariant(word) != 0);
    StoreSetup();
}

float GarageEditor::GetStoredFelony() const
{
    const std::span<uint8_t> slot = Slots().GetSlot(m_slot);
    float felony = 0.0f;
    if (!slot.empty())
        std::memcpy(&felony, slot.data() + GarageLayout::kFelony, sizeof felony);
    // A value out of range becomes 0 and is not clamped: 1.5 gives 0, not 1. NaN fails both
    // comparisons and gives 0 as well.
    return felony >= 0.0f && felony <= 1.0f ? felony : 0.0f;
}

void GarageEditor::StoreFelony()
{
    const std::span<uint8_t> slot = Slots().GetSlot(m_slot);
    const GarageFelony* const police = GarageFelony::Get();
    if (m_vehicle == nullptr || slot.empty())
        return;
    // Without an installed GarageFelony, 0 is written over whatever the slot held.
    const float felony = police != nullptr ? police->GetFelony(*m_vehicle) : 0.0f;
    std::memcpy(slot.data() + GarageLayout::kFelony, &felony, sizeof felony);
}

void GarageEditor::RestoreFelony()
{
    if (GarageFelony* police = GarageFelony::Get(); police != nullptr && m_vehicle != nullptr)
        police->SetFelony(*m_vehicle, GetStoredFelony());
}

void GarageEditor::ClearFelony()
{
    const std::span<uint8_t> slot = Slots().GetSlot(m_slot);
    if (m_vehicle == nullptr || slot.empty())
        return;
    const float clean = 0.0f;
    // The slot is written first because RestoreFelony reads it back to set the vehicle's felony;
    // the other order would bring the old value back.
    std::memcpy(slot.data() + GarageLayout::kFelony, &clean, sizeof clean);
    RestoreFelony();
}

// ---- Stored vehicles ---------------------------------------------------------------------------

int GarageEditor::CountStoredVehicles() const
{
    const GarageSlots slots = Slots();
    int count = 0;
    for (int slot = GarageSlots::kFirstStored; slot <= GarageSlots::kLastStored; ++slot)
        count += slots.HoldsVehicle(slot) ? 1 : 0;
    // An empty garage still counts as 1, and the upper end is capped at kMaxCountedVehicles.
    if (count == 0)
        return 1;
    return count < kMaxCountedVehicles ? count : kMaxCountedVehicles;
}

int GarageEditor::FindSlotForModel(uint32_t modelWord, bool reuse) const
{
    const GarageSlots slots = Slots();
    int empty = 0;
    for (int slot = GarageSlots::kFirstStored; slot <= GarageSlots::kLastStored; ++slot)
    {
        // The search goes on past a free slot, since the model may be stored later. With slot 1
        // free and the model in slot 5, `reuse` gives 5 and otherwise 0; a model not stored gets
        // slot 1 either way.
        if (slots.HoldsVehicle(slot) &&
            GarageSlots::ModelId(slots.GetModelWord(slot)) == GarageSlots::ModelId(modelWord))
            return reuse ? slot : 0;
        if (empty == 0 && slots.IsFree(slot))
            empty = slot;
    }
    return empty;
}

int GarageEditor::FindStoredSlot(uint32_t modelWord) const
{
    // The 12-bit ids are compared sign-extended, which for equal bits is the same comparison.
    return GarageData::FindStoredVehicle(modelWord);
}

bool GarageEditor::IsAnyStored() const
{
    const GarageSlots slots = Slots();
    for (int slot = GarageSlots::kFirstStored; slot <= GarageSlots::kLastStored; ++slot)
    {
        if (slots.HoldsVehicle(slot))
            return true;
    }
    return false;
}

bool GarageEditor::IsCategoryStored(uint8_t category) const
{
    const GarageSlots slots = Slots();
    const VehicleModelTable* const table = GetService<VehicleModelTable>(EVehicleService_ModelTable);
    if (table == nullptr)
        return false;
    for (int slot = GarageSlots::kFirstStored; slot <= GarageSlots::kLastStored; ++slot)
    {
        const VehicleModelRecord* const record =
            slots.HoldsVehicle(slot) ? table->FindModel(GarageSlots::ModelId(slots.GetModelWord(slot))) : nullptr;
        // The category is read from the model table's record and not from the slot, so a model
        // without a record matches no category.
        if (record != nullptr && record->m_driverKind == category)
            return true;
    }
    return false;
}

// ---- Visits and test runs ----------------------------------------------------------------------

bool GarageEditor::PrepareVisit(const Vector4& playerPosition)
{
    bool far = true;
    // The nearest garage is remembered even when the player is far from it; the caller decides by
    // the returned value.
    m_garage = GarageData::FindNearestGarage(playerPosition, far);
    return far;
}

void GarageEditor::BeginTestRun(const Vector4& position)
{
    m_testBackup = m_setup;
    // Without a vehicle m_setup belongs to nothing, so the copy is marked as not to be restored.
    m_hasTestBackup = m_vehicle != nullptr;
    m_testPosition = position;
    GarageFlags::SetTestRunActive(true);
}

void GarageEditor::RestoreTestRunBackup()
{
    if (!GarageFlags::IsTestRunActive())
        return;
    // If the vehicle was dropped during the run, the backup is discarded and only the flags are
    // cleared.
    if (m_hasTestBackup && m_vehicle != nullptr)
    {
        m_setup = m_testBackup;
        ReapplyTestRunSetup();
    }
    m_hasTestBackup = false;
    // From here on GetExitPosition no longer answers the test run's position, so a caller that
    // needs it must ask before this call.
    GarageFlags::SetTestRunActive(false);
}

// ---- Exits -----------------------------------------------------------------------------------

Vector4 GarageEditor::GetExitPosition(int32_t garage) const
{
    if (GarageFlags::IsTestRunActive())
        return m_testPosition;
    // The previewed vehicle, not the edited one, decides between the vehicle exit and the exit on
    // foot.
    return m_preview != nullptr ? GarageData::GetVehicleExitPosition(garage)
                                : GarageData::GetOnFootExitPosition(garage);
}

// Makes the editor the installed GarageAccess, through which GarageData::StoreAllVehicles reaches
// StoreVehicle.
static const StaticRegistration s_registration{[] { GarageAccess::Install(&GarageEditor::Get()); }};
