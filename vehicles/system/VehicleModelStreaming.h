#pragma once

#include "world/Spooling/SpoolKindOwner.h"

#include <cstdint>

/// What the model streaming asks of the world around it: the definition cache, the spooler, the
/// live vehicles, the system's generator and the traffic population.
class VehicleModelStreamingHost
{
public:
    virtual ~VehicleModelStreamingHost() = default;
    /// The definition cache holds the model.
    virtual bool HasDefinition(uint32_t model) const = 0;
    /// The models the cache holds, in its own order, at most max; the count.
    virtual int32_t GetHeldModels(uint32_t* out, int32_t max) const = 0;
    /// The spooler's requests for (Vehicle, model).
    virtual uint32_t GetRequestCount(uint32_t model) const = 0;
    /// The spooler's ambient vehicle ids and their flag bytes; the count.
    virtual int32_t GetAmbientIds(const uint16_t*& ids, const uint8_t*& flags) const = 0;
    /// Asks the spooler to swap an ambient vehicle model in.
    virtual void RequestAmbientSwap() = 0;
    /// No live vehicle's definition has the model.
    virtual bool NoVehicleUsesModel(uint32_t model) const = 0;
    /// The next value in [0, 1) of the vehicle system's generator.
    virtual float NextRandom() = 0;
    /// The traffic agents of every category that have the model.
    virtual int32_t CountTrafficAgentsWithModel(uint32_t model) const = 0;
    /// The model the traffic wants for its next vehicle, or 201.
    virtual uint32_t GetTrafficPreferredModel() = 0;
    /// Takes the traffic agents that still have the model off the road.
    virtual void DropTrafficAgentsOfModel(uint32_t model) = 0;
};

/// The vehicle system's side of the Vehicle kind towards the spooler: which loaded model a newly
/// streamed model takes the memory of, which loaded models are free or being taken over, and, from
/// time to time, one free model chosen to make room for a different ambient model so that the
/// traffic shows variety.
///
/// Ages and the choice's timer count whole world steps (1/120 s), so "free for 3 s" is exact.
class VehicleModelStreaming : public SpoolKindOwner
{
public:
    static constexpr uint32_t kNoModel = 201;
    static constexpr int32_t kListCapacity = 17;
    static constexpr uint32_t kVariantBits = 0xF000;
    static constexpr uint32_t kStepsPerSecond = 120;
    /// A model must have been free longer than this to be chosen.
    static constexpr uint32_t kFreeStepsBeforeChoice = 3 * kStepsPerSecond;
    /// A choice that led nowhere is made again after this.
    static constexpr uint32_t kChoiceSteps = 10 * kStepsPerSecond;
    static constexpr int32_t kMaxAmbientIds = 20;
    static constexpr float kNoScore = 12800.0f;

    enum EChoiceState : int32_t
    {
        EChoiceState_Waiting = 0,
        EChoiceState_Choosing = 1,
        EChoiceState_SwapRequested = 2,
    };

    /// {model, key, age}: in the takeover lists the displaced model and the model taking its memory
    /// over; in the free list 201 and the free model.
    struct Entry
    {
        uint32_t m_model = kNoModel;
        uint32_t m_key = kNoModel;
        uint32_t m_ageSteps = 0;
    };

    /// At most 17 entries; a full list drops an append; removal fills the gap with the last entry.
    class List
    {
    public:
        void Append(const Entry& entry);
        void RemoveAt(int32_t index);
        void Clear() { m_count = 0; }
        int32_t GetCount() const { return m_count; }
        const Entry& operator[](int32_t index) const { return m_entries[index]; }
        Entry& operator[](int32_t index) { return m_entries[index]; }

    private:
        Entry m_entries[kListCapacity];
        int32_t m_count = 0;
    };

    explicit VehicleModelStreaming(VehicleModelStreamingHost& host) : m_host(host) {}

    /// Empty lists; choice state 0 with no model and the timer at 0.
    void Reset();
    /// One world step: ages, the free list's pruning and the ambient choice.
    void Step();

    bool IsModelListed(uint32_t model) const;
    bool IsModelReserved(uint32_t model) const;
    bool IsModelBusy(uint32_t model) const;
    /// Seconds since the model became free; 0 when it is not on the free list.
    float GetFreeModelAge(uint32_t model) const;

    EChoiceState GetChoiceState() const { return m_state; }
    uint32_t GetChosenModel() const { return m_chosen; }
    uint32_t GetChoiceTimerSteps() const { return m_timerSteps; }
    const List& PinnedTakeovers() const { return m_pinned; }
    const List& ReplaceableTakeovers() const { return m_replaceable; }
    const List& FreeModels() const { return m_free; }

    /// The first held model that is not busy, not listed, not the excluded one, has no variant bits
    /// or no traffic agents, and is not an ambient id; otherwise the least used ambient id.
    uint32_t PickAmbientReplacementModel(const uint32_t* held, int32_t count, uint32_t excluded) const;

    // The spooler's calls.
    int32_t AcquireSlot(uint16_t id, int mode, bool replace) override;
    void OnLoaded(uint16_t id, int mode, int32_t displaced) override;
    void ReleaseSlot(uint16_t id) override;
    void ReleaseSlotOf(uint16_t id, int mode, int32_t displaced) override;
    bool AddEntity(uint16_t id, int mode) override;
    void SetEntityMode(uint16_t id, int mode) override;
    void ResetAmbient() override;

private:
    void RemoveFromLists(uint32_t model);
    void RemoveFree(uint32_t model);
    void ReleaseModel(uint32_t model);
    bool IsOnFreeList(uint32_t model) const;
    uint32_t FreeStepsOf(uint32_t model) const;
    /// The free model with the smallest age (the last of equals); 201 when none.
    uint32_t YoungestFreeModel() const;
    bool IsUnusedByTraffic(uint32_t model) const;
    void PruneFreeList();
    void SetState(EChoiceState state);
    void SetChosen(uint32_t model);
    uint32_t ChooseAmbientModel() const;
    bool FreeLongEnough(uint32_t model) const { return FreeStepsOf(model) > kFreeStepsBeforeChoice; }
    void MoveTakeover(List& from, List& to, uint32_t newModel);

    VehicleModelStreamingHost& m_host;
    List m_pinned;
    List m_replaceable;
    List m_free;
    EChoiceState m_state = EChoiceState_Waiting;
    uint32_t m_timerSteps = 0;
    uint32_t m_chosen = kNoModel;
};
