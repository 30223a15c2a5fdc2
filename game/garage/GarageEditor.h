#pragma once

#include "core/maths/Vector4.h"
#include "game/garage/GarageSlots.h"
#include "world/seams/GarageAccess.h"
#include "vehicles/HandlingBlock.h"
#include "vehicles/VehicleSetup.h"

#include <cstdint>

class VehicleBody;

/// The model behind the garage pages: the vehicle being edited and the garage slot it belongs to,
/// its set-up (everything bought), which upgrades its model can take and which are fitted, its paint
/// and the stats its tuning gives. One process-wide editor; the garage installs it for the game at
/// start-up.
///
/// The edited vehicle uses the editor's set-up and the editor's tuned copy of its model's handling;
/// the set-up is written back into the vehicle's slot whenever it changes.
class GarageEditor final : public GarageAccess
{
public:
    static constexpr int kNoSlot = 0;
    /// CountStoredVehicles answers at most this many.
    static constexpr int kMaxCountedVehicles = 76;
    /// The upgrade groups and the handling values that hold a model's upgrade masks (240-243) and
    /// standard-equipment words (271-273 for the groups 240, 242 and 243).
    static constexpr int32_t kFirstGroup = 240;
    static constexpr int32_t kLastGroup = 243;
    static constexpr int32_t kGroupPerformance = 240;
    static constexpr int32_t kGroupPaint = 241;
    static constexpr int32_t kGroupAccessories = 243;
    /// Group-240 bits.
    static constexpr uint32_t kSprings = 1;
    static constexpr uint32_t kDampers = 2;
    static constexpr uint32_t kRideHeight = 4;
    static constexpr uint32_t kBrakes = 8;
    static constexpr uint32_t kStage1 = 16;
    static constexpr uint32_t kStage2 = 32;
    static constexpr uint32_t kStage3 = 64;
    static constexpr uint32_t kNitroKit = 128;
    static constexpr uint32_t kNitroRefill[3] = {256, 512, 1024};
    /// Group-243 bits.
    static constexpr uint32_t kProofGlass = 2;
    static constexpr uint32_t kTintedGlass = 4;
    static constexpr uint32_t kProofTyres = 8;
    /// Paint-mask bits (handling value 241).
    static constexpr uint32_t kPaintBase = 1;
    /// The nitro tank holds this many units × the nitro factor; refills add 10, 20 or 40 units.
    static constexpr float kNitroTank = 40.0f;
    static constexpr float kNitroRefillUnits[3] = {10.0f, 20.0f, 40.0f};
    /// Paint part ids; any name not in the table is a colour.
    static constexpr int32_t kPartBase = 0;
    static constexpr int32_t kPartNone = 999;
    /// The five handling values the stats bars are normalised by.
    static constexpr int32_t kStatIndices[5] = {18, 160, 9, 27, 247};
    /// Handling values of the model's stats-bar scales.
    static constexpr int32_t kHandlingScale = 283;
    static constexpr int32_t kSpeedScale = 284;
    static constexpr int32_t kAccelScale = 285;
    /// The colour step of a colour event is doubled.
    static constexpr int32_t kColourStepFactor = 2;
    static constexpr uint32_t kBodyVariants = 5;
    /// The model's paint colours: handling values 142-149, one per paint index.
    static constexpr uint32_t kFirstPaintValue = 142;
    static constexpr uint32_t kPaintCount = 8;

    /// The game's editor.
    static GarageEditor& Get();

    // ---- The garage as the game asks for it --------------------------------------------------
    void StoreSnapshot() override;
    void ReleaseVehicle() override;
    bool HoldsVehicle(uint32_t modelWord) const override;
    bool StoreVehicle(uint32_t modelWord) override;
    void ReapplyTestRunSetup() override;

    // ---- The garage as the missions ask for it (features, switches, the editor mark) -----------
    uint32_t GetFeatureMask() const override;
    void SetFeatureMask(uint32_t mask) override;
    bool GetSwitch(int32_t which) const override;
    void SetSwitch(int32_t which, bool on) override;
    /// Purchases and stores complete before the garage is left: nothing is ever pending.
    bool WasLeftWithResultPending() const override;
    void OnEditorClosed() override;
    bool IsEditorActive() const override;
    void SetEditorActive(bool active) override;

    // ---- The edited vehicle -------------------------------------------------------------------
    /// Makes the vehicle the edited one for the slot: it takes the slot's set-up (a new vehicle
    /// without one gives the slot a fresh set-up in its model's colour), the tuned handling and the
    /// slot's snapshot; the slot's model word becomes the vehicle's. False (nothing edited) without
    /// a vehicle, its model or a slot 0-127.
    bool BindVehicle(int slot, bool isNew, VehicleBody* vehicle);
    /// Entering the garage: the player's vehicle (null on foot) becomes the edited one, in a free
    /// slot or, when its model is stored already or no slot is free, in slot 0 with an overwrite
    /// pending. The stat factors are computed and the vehicle told of the garage (message 57).
    void TakePlayerVehicle(VehicleBody* playerVehicle);
    /// When a saved slot is remembered and nothing is edited, binds the vehicle to it; the slot, or
    /// -1 when nothing was bound.
    int RebindSavedVehicle(VehicleBody* vehicle);
    /// Remembers the edited slot when the vehicle is the edited one, else forgets it.
    void SetTrackedSlot(VehicleBody* vehicle);
    /// Once per vehicle step: while the edited vehicle is the tracked one, its felony level goes into
    /// its slot.
    void UpdateTrackedRecord();
    /// Re-applies the set-up to the tuned handling (custom body: any body bit of the slot's word).
    void ApplyTuning();
    /// The edited vehicle's felony level into its slot's felony field.
    void StoreFelony();
    /// The slot's felony level (0-1; anything else from a save counts as 0) back to the police.
    void RestoreFelony();
    /// A new identity: the vehicle's felony level and its slot's are 0.
    void ClearFelony();
    /// The slot's stored felony level.
    float GetStoredFelony() const;

    VehicleBody* GetVehicle() const { return m_vehicle; }
    int GetSlot() const { return m_slot; }
    bool IsOverwritePending() const { return m_overwritePending; }
    void ClearOverwritePending() { m_overwritePending = false; }
    /// The model word of the vehicle the player came in with (201 when none).
    uint32_t GetEntryModelWord() const { return m_entryModelWord; }
    VehicleSetup& GetSetup() { return m_setup; }
    /// The model's own handling (null when nothing is edited) and the tuned copy the vehicle uses.
    const HandlingBlock* GetModelBlock() const { return m_model; }
    const HandlingBlock& GetTunedBlock() const { return m_tuned; }

    // ---- Stored vehicles ---------------------------------------------------------------------
    /// Stored vehicles in slots 1-127: 1 when none, at most 76.
    int CountStoredVehicles() const;
    /// The slot whose model id equals the word's (that slot with `reuse`, else 0); without one the
    /// first empty slot, 0 when none.
    int FindSlotForModel(uint32_t modelWord, bool reuse) const;
    /// The stored slot with the model id (sign-extended 12-bit values compared), 0 when none.
    int FindStoredSlot(uint32_t modelWord) const;
    bool IsAnyStored() const;
    /// A stored model's category (its model record's second byte: 0 commercial, 1 utility, 2 muscle,
    /// 3 four doors, 4 two doors, 5 sports, 6 motorbikes, 7 race) equals the category.
    bool IsCategoryStored(uint8_t category) const;

    // ---- Queries of the pages ----------------------------------------------------------------
    /// -1 nothing edited or no group 240-243; 3 fitted; 2 standard equipment; 1 can be bought; 0 the
    /// model cannot take it. Engine stages ask for their swapped bits on a swapped model, and a stage
    /// can be bought only once the earlier stage (when the model takes it) is fitted. Group 241
    /// answers only 1 or 0.
    int GetUpgradeState(int32_t group, uint32_t bit) const;
    /// Decides the engine order: swapped when stage bit 32 is neither available nor fitted while
    /// bit 64 is available or fitted.
    void DecideEngineOrder();
    bool IsEngineOrderSwapped() const { return m_engineSwapped; }
    /// Fits the upgrade bit (as the model has it, not swapped) in the set-up, applies the tuning and
    /// stores the set-up in the slot.
    void FitUpgrade(int32_t group, uint32_t bit);
    /// A tuning stat 0-1: (tuned value / model value) / the stat's factor; 0 when either is 0 or the
    /// answer is not a number.
    float GetTuningStat(int32_t index) const;
    float GetStatFactor(int index) const { return m_statFactors[index]; }
    /// Computes the stat factors from an all-upgrades set-up of the edited model.
    void ComputeStatFactors();
    /// The nitro factor: 2 with reward 14, else 1.
    static float GetNitroFactor();
    /// Whether the refill of size 0-2 can be bought.
    bool CanBuyNitro(int size) const;
    /// Adds the refill's units × the nitro factor, at most a full tank.
    void RefillNitro(int size);
    bool CanPaint() const;
    /// Bodywork is allowed and the vehicle package holds a custom body (variant 1-4) of the edited
    /// model.
    bool HasCustomBodies() const;
    /// The vehicle package holds the body variant (0-4) of the edited model.
    bool IsBodyInPackage(uint32_t variant) const;
    bool HasPerformanceToBuy() const;
    bool HasAccessoriesToBuy() const;

    // ---- Paint -------------------------------------------------------------------------------
    /// The part id of a paint event's name; 999 for any other name.
    static int32_t PartIdFromName(const char* name);
    /// Reads "r=", "g=" and "b=" values (each optional, a missing or unreadable channel keeps its
    /// value), clamped to 0-255 and scaled by 1/255 into the colour's channels 0-2.
    static void ParseColour(const char* text, float (&colour)[3]);
    /// Selects the part being painted (999: none).
    void SelectPaintPart(int32_t part) { m_paintPart = part; }
    int32_t GetPaintPart() const { return m_paintPart; }
    /// A channel 0-255 of the part being painted; 0 when none is selected.
    int GetColourChannel(int channel) const;
    /// Steps the channel by step × 2 (negative to darken), clamped to 0-255; the colour before the
    /// first change is remembered, and a base colour change is sent to the vehicle (message 42).
    void StepColour(int channel, int32_t step);
    /// Sets the selected part's colour from 0-1 channels.
    void SetColour(const float (&colour)[3]);
    /// Puts back the colour remembered before the first change.
    void RestoreColour();

    // ---- Visits and test runs -----------------------------------------------------------------
    /// A visit from the position: the nearest garage (`GarageData::FindNearestGarage`) becomes the
    /// visited one; answers whether the position is farther than 10 m from every garage.
    bool PrepareVisit(const Vector4& playerPosition);
    /// The garage of the last visit (0-3).
    int32_t GetGarage() const { return m_garage; }
    /// Starts a test run from the position: the set-up is kept as the test run's backup.
    void BeginTestRun(const Vector4& position);
    /// Ends a test run: the edited vehicle takes the backed-up set-up again; nothing outside a test
    /// run.
    void RestoreTestRunBackup();

    // ---- Exits -------------------------------------------------------------------------------
    /// During a test run the remembered test position; else the garage's vehicle exit when a
    /// preview vehicle exists, else its on-foot exit.
    Vector4 GetExitPosition(int32_t garage) const;
    void SetTestRunPosition(const Vector4& position) { m_testPosition = position; }
    void SetPreviewVehicle(VehicleBody* vehicle) { m_preview = vehicle; }
    /// The vehicle is being deleted (a level's end, a release): the editor holds it no longer; the
    /// tracked slot stays, for the vehicle bound again after a reload.
    void ForgetVehicle(const VehicleBody& vehicle);
    VehicleBody* GetPreviewVehicle() const { return m_preview; }

    // ---- Preview and driving out ---------------------------------------------------------------
    /// Attempts at making a preview vehicle, the spooler given a slice between two.
    static constexpr int kSpawnAttempts = 33;
    /// Vehicles in the way of the exit: at most this many are taken away, within this radius.
    static constexpr int kExitClearances = 10;
    static constexpr float kExitClearRadius = 4.5f;
    /// Shows the model word on the turntable's spot: the edited vehicle when it is of that model,
    /// else a new vehicle of the model from the vehicle system (bound to the model's slot when the
    /// model is stored). False when no vehicle could be had.
    bool ShowPreview(uint32_t modelWord, const Vector4& position, float heading);
    /// Lets go of the preview; a vehicle made for it is removed (and released when it was edited).
    void ReleasePreview();
    /// Leaving the garage: the vehicle the player leaves in, placed by the caller at `position`
    /// with `heading` (the garage's vehicle exit, cleared of other vehicles), or null on foot (the
    /// on-foot exit). A vehicle made for the preview becomes the player's and is no longer the
    /// editor's to remove.
    VehicleBody* DriveOut(int32_t garage, Vector4& position, float& heading);
    /// The vehicles around the garage while it shows: at most this many, within this radius.
    static constexpr int32_t kNearbyHidden = 32;
    static constexpr float kNearbyRadius = 30.0f;
    /// Hidden (false): the vehicles within 30 m of the garage, up to 32, the edited one excepted,
    /// are not drawn. Shown (true): those, and no others, are drawn again.
    void SetNearbyVehiclesShown(bool shown);
    int32_t GetHiddenNearbyCount() const { return m_hiddenNearbyCount; }

private:
    GarageSlots Slots() const;
    /// Copies the set-up into the edited slot's record.
    void StoreSetup();
    /// The bit a stage asks for on this model (stages 2 and 3 trade bits when swapped).
    uint32_t PhysicalBit(int32_t group, uint32_t bit) const;
    int RawState(int32_t group, uint32_t bit) const;
    uint32_t ModelWord(const VehicleBody* vehicle) const;
    void SendMessage(VehicleBody* vehicle, int32_t kind);

    VehicleBody* m_vehicle = nullptr;
    VehicleBody* m_preview = nullptr;
    const HandlingBlock* m_model = nullptr;
    HandlingBlock m_tuned{};
    VehicleSetup m_setup;
    int m_slot = kNoSlot;
    int m_trackedSlot = -1;
    uint32_t m_entryModelWord = GarageSlots::kEmptyWord;
    bool m_overwritePending = false;
    bool m_engineSwapped = false;
    float m_statFactors[5] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    int32_t m_paintPart = kPartNone;
    uint32_t m_colourBefore = 0;
    bool m_colourChanged = false;
    Vector4 m_testPosition{0.0f, 0.0f, 0.0f, 1.0f};
    VehicleSetup m_testBackup;
    /// The preview was made for the garage (and is removed with it).
    bool m_ownsPreview = false;
    bool m_hasTestBackup = false;
    int32_t m_garage = 0;
    /// The vehicles hidden around the garage (compared only: one may have gone meanwhile).
    const VehicleBody* m_hiddenNearby[kNearbyHidden] = {};
    int32_t m_hiddenNearbyCount = 0;
};
