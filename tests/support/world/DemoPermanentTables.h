#pragma once

// The demo city's permanent block as the builder writes it: its prop table handed to a props
// service, its shapes registered with a physics world and its look-up table attached, for tests
// and benchmarks of what is made from those tables (the police unit's props, flashes).
#include "core/files/ChunkArchive.h"
#include "core/files/ChunkKinds.h"
#include "physics/collision/BroadphaseWorldApi.h"
#include "physics/collision/PhysicsDataBlob.h"
#include "physics/world/PhysicsWorld.h"
#include "tests/support/world/DemoLayoutImage.h"
#include "world/chunks/ChunkWords.h"
#include "world/chunks/LevelChunkKinds.h"
#include "world/chunks/LookupTables.h"
#include "world/static/WorldProps.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

class DemoPermanentTables
{
public:
    /// Builds the layout from the sources and takes the permanent block's tables; false with the
    /// reason when a table is missing or a shape blob does not register.
    bool Load(const std::filesystem::path& sourceDir, WorldProps& props, PhysicsWorld& world, std::string& error)
    {
        if (!m_layout.Build(sourceDir, error))
            return false;
        bool propTable = false;
        for (const DemoLayoutImage::Block& block : m_layout.Blocks())
        {
            if (block.m_tag != fourCC("GEGR"))
                continue;
            const ChunkArchive& archive = *block.m_archive;
            for (uint32_t e = 0; e < archive.EntryCount(); ++e)
            {
                const DataBounds data = archive.EntryBounds(e);
                if (archive.EntryTag(e) == LevelChunkKinds::kProp)
                {
                    props.AddModelTable(data);
                    propTable = true;
                }
                else if (archive.EntryTag(e) == LevelChunkKinds::kGlut)
                    m_lookUp.AttachChunk(archive, e);
                else if (archive.EntryTag(e) == ChunkKind::kPhysicsData && !RegisterShapes(data, world, error))
                    return false;
            }
        }
        if (!propTable || !m_lookUp.IsLoaded())
        {
            error = "the permanent block lacks its prop or look-up table";
            return false;
        }
        props.SetPhysicsWorld(&world);
        return true;
    }

    IdLookupTable& GetLookUp() { return m_lookUp; }

private:
    bool RegisterShapes(const DataBounds& data, PhysicsWorld& world, std::string& error)
    {
        const uint32_t slot = ChunkWord(data, 0);
        const uint32_t offset = ChunkWord(data, 4);
        m_shapes.reset(new uint64_t[data.Size() / 8 + 1]);
        std::memcpy(m_shapes.get(), data.Data(), data.Size());
        PhysicsDataBlob* blob = nullptr;
        if (!PhysicsDataBlob::Resolve(reinterpret_cast<uint8_t*>(m_shapes.get()) + offset, data.Size() - offset, blob) ||
            RegisterDataBlob(world, blob, slot) != EPhysicsResult_Success)
        {
            error = "the city's shapes do not register";
            return false;
        }
        return true;
    }

    DemoLayoutImage m_layout;
    std::unique_ptr<uint64_t[]> m_shapes;
    IdLookupTable m_lookUp;
};
