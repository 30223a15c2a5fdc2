#pragma once

// The per-step update and draw calls of mission entity instances. An entry may remove itself or
// another while its list is being run: the removal waits until the pass ends, so the entry is still
// called in that pass. Entries added during a pass are called in the same pass.
#include "core/registry/ServiceTypes.h"
#include "world/WorldServiceIds.h"

#include <cstdint>

class RenderView;

/// What an entity instance gives the lists.
class UpdateInterface
{
public:
    virtual ~UpdateInterface() = default;
    virtual void Update() {}
    virtual void Draw(RenderView& /*view*/) {}
};

/// Service 169.
class EntityUpdateLists
{
public:
    static constexpr int32_t kCapacity = 128;

    /// False, with a report, when the list is full.
    bool AddUpdate(UpdateInterface* entry);
    void RemoveUpdate(UpdateInterface* entry);
    bool AddDraw(UpdateInterface* entry);
    void RemoveDraw(UpdateInterface* entry);
    void UpdateAll();
    void DrawAll(RenderView& view);
    void Clear();
    int32_t UpdateCount() const { return m_updates.m_count; }
    int32_t DrawCount() const { return m_draws.m_count; }

private:
    struct List
    {
        UpdateInterface* m_entries[kCapacity] = {};
        int32_t m_count = 0;
        UpdateInterface* m_removals[kCapacity] = {};
        int32_t m_removalCount = 0;
        bool m_running = false;

        bool Add(UpdateInterface* entry, const char* name);
        void Remove(UpdateInterface* entry, const char* name);
        void Erase(UpdateInterface* entry);
        void ApplyRemovals();
    };

    List m_updates;
    List m_draws;
};

TAMSOL_SERVICE_TYPE(EWorldService_EntityUpdateLists, EntityUpdateLists);
