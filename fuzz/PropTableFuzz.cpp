// Fuzz target: a prop model table as its chunk manager hands it over. Every entry the table lists
// is described by its own model id through the props service (found inside the data or not at all,
// with a sane mass, pieces and joint inside the data), then takes a forced hit: decided on its
// description, and carried out on a prop of the model where one can be made without a physics
// world, with the pieces going to the instance lists.
#include "fuzz/FuzzCheck.h"
#include "core/memory/OffsetPointer.h"
#include "core/registry/ServiceTable.h"
#include "world/WorldServiceIds.h"
#include "world/chunks/ChunkWords.h"
#include "world/chunks/LevelChunkKinds.h"
#include "world/static/WorldInstanceLists.h"
#include "world/static/WorldProps.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr uint32_t kMaxEntriesTried = 128;
constexpr uint64_t kEntryIdAt = 12;

bool Sane(float mass) { return std::isfinite(mass) && mass > 0.0f; }

void CheckDescription(const PropDescription& model, size_t size)
{
    Check(Sane(model.m_mass) && Sane(model.m_entryMass));
    Check(model.m_entryOffset + LevelChunkKinds::kPropRecordBytes <= size);
    for (uint32_t i = 0; i < model.m_pieceCount; ++i)
    {
        PropPiece piece;
        Check(model.GetPiece(i, piece));
        Check(Sane(piece.m_mass));
    }
    PropPiece past;
    Check(!model.GetPiece(model.m_pieceCount, past));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> copy(data, data + size);
    const DataBounds table(copy.data(), copy.size());
    auto lists = std::make_unique<WorldInstanceLists>();
    auto props = std::make_unique<WorldProps>();
    ServiceTable[EWorldService_WorldInstanceLists] = lists.get();
    props->SetPhysicsWorld(nullptr);
    lists->SetPhysicsWorld(nullptr);
    props->AddModelTable(table);
    const uint32_t tableId = size >= 4 ? ChunkWord(table, 0) : 0;
    const uint32_t first = size >= 12 ? ChunkWord(table, 8) : 0;
    const uint32_t count = size >= 12 ? ChunkWord(table, 4) : 0;
    PropDamageRing damage;
    for (uint32_t i = 0; i < count && i < kMaxEntriesTried; ++i)
    {
        const uint64_t at = uint64_t(first) + uint64_t(i) * LevelChunkKinds::kPropRecordBytes;
        if (at + LevelChunkKinds::kPropRecordBytes > size)
            break;
        uint32_t packed = 0;
        table.ReadU16(at + kEntryIdAt, packed);
        const uint32_t modelId = LevelChunkKinds::ExpandPackedId(packed);
        PropDescription model;
        const bool described = props->GetModelDescription(modelId, model);
        // The props service reads a table only for the models it names in its first word.
        Check(!described || modelId >> 16 == tableId);
        if (!described)
            continue;
        CheckDescription(model, size);

        PropImpact impact;
        impact.Init();
        impact.m_forced = 1;
        impact.m_strength = float(size % 7) * 0.25f;
        impact.m_impulse = {float(size % 3), 1.0f, -2.0f, 0.0f};
        const EPropHitAction action = DecidePropHit(model, impact, &model, false, damage);
        Check(action <= EPropHitAction_EffectsOnly);

        PropSpawnParams params;
        params.Init();
        params.m_modelId = modelId;
        const PropHandle prop = props->CreateProp(params);
        if (prop.IsNull())
            continue;
        PropImpact forced;
        forced.Init();
        forced.m_forced = 1;
        forced.m_strength = impact.m_strength;
        forced.m_impulse = impact.m_impulse;
        const PropImpact result = props->OnHit({PropHitTarget::EKind_Prop, prop.m_prop, 0}, forced);
        Check(result.m_result <= EPropHitResult_Shattered);
        lists->Update(0.0f, 0.0f, 1.0e6f);
    }
    props.reset();
    lists.reset();
    ServiceTable[EWorldService_WorldInstanceLists] = nullptr;
    return 0;
}
