// Fuzz target: an arbitrary entry handed to the handler of one level chunk kind. The first byte
// picks the kind, the second is the entry's version, the rest its data. Whatever it holds, the
// handler keeps it only when every offset and count lies inside it, and every look-up over kept
// data stays inside it.
#include "fuzz/FuzzCheck.h"
#include "core/app/application/DevReport.h"
#include "core/files/DataFileReport.h"
#include "tests/support/world/ChunkBytes.h"
#include "world/chunks/EntityRecordVisit.h"
#include "world/chunks/GebrChunkManager.h"
#include "world/chunks/LevelChunkKinds.h"
#include "world/chunks/LevelChunkLookups.h"
#include "world/chunks/LookupTables.h"
#include "world/chunks/SceneChunkManager.h"

#include <cstring>
#include <vector>

using namespace LevelChunkKinds;

namespace
{
// Installed as the data report hook for each input and taken off at the end, so the reports a
// damaged entry sets off are dropped.
void QuietData(const char*)
{
}

void QuietDev(const char*, const char*, const char*, int)
{
}

// The first input byte modulo the 14 rules is the index here, so a byte of 16 picks entry 2,
// kGebiRule. Reordering or adding rules changes which kind a saved input reaches.
const ChunkKindRule* const kRules[] = {&kJnrRule,  &kGepmRule, &kGebiRule, &kGrtdRule, &kGebrRule,
                                       &kAnodRule, &kPropRule, &kAsrdRule, &kAtrdRule, &kScndRule,
                                       &kIrdtRule, &kPrjtRule, &kGlutRule, &kWormRule};

/// Records of 8 bytes with the position as two floats at 0 and 4, for classes 0 and 2; class 1 none.
class FuzzLayout final : public EntityRecordLayout
{
public:
    // Class 3, which the loop in ExerciseLookups also asks for, gets 8 bytes like 0 and 2.
    uint32_t RecordSize(uint32_t entityClass) const override { return entityClass == 1 ? 0 : 8; }
    void GroundPosition(const uint8_t* record, float& x, float& z) const override
    {
        // Copied bytewise because a record inside fuzzed data need not be aligned for a float.
        std::memcpy(&x, record, 4);
        std::memcpy(&z, record + 4, 4);
    }
};

// Keeps a reference to the bounds, which must therefore outlive the visitor.
class InsideVisitor final : public EntityRecordVisitor
{
public:
    explicit InsideVisitor(const DataBounds& data) : m_data(data) {}
    void Visit(const uint8_t* record, float distanceSquared) override
    {
        Check(m_data.Contains(record, 8));
        // Written as a negation so that NaN passes: positions are raw input bytes and may decode
        // to NaN, which a plain "at least zero" test would trap on.
        Check(!(distanceSquared < 0.0f));
    }

private:
    const DataBounds& m_data;
};

// Runs only on data the handler has kept. Kinds without a branch here get no look-ups.
void ExerciseLookups(uint32_t tag, const DataBounds& data)
{
    if (tag == kAnod || tag == kProp || tag == kAsrd)
    {
        for (uint32_t id : {0u, 1u, 1024u, 65536u, 0xFFFFFFFFu})
        {
            const uint8_t* a = tag == kAnod   ? LevelChunkLookups::FindAnodRecord(data, id)
                               : tag == kProp ? LevelChunkLookups::FindPropRecord(data, id)
                                              : LevelChunkLookups::FindAsrdEntry(data, id);
            // Null is a fair answer for an absent id, but a record that is returned must lie
            // inside the data over its full length: 32, 96 or 8 bytes by kind.
            Check(a == nullptr || data.Contains(a, tag == kAnod ? 32 : tag == kProp ? 96 : 8));
        }
    }
    if (tag == kAtrd)
    {
        FuzzLayout layout;
        InsideVisitor visitor(data);
        for (uint32_t entityClass = 0; entityClass < 4; ++entityClass)
            VisitAtrdCircle(data, layout, {0.0f, 0.0f, 1.0e6f, entityClass}, visitor);
    }
    if (tag == kPrjt)
    {
        for (uint32_t model = 0; model < 8; ++model)
        {
            // Models 0 to 7 are asked for whatever the data holds. The height is dropped, since
            // the call is made only for the reads it does.
            LevelChunkLookups::PrjtBaseHeight(data, model);
            const uint32_t triangles = LevelChunkLookups::PrjtTriangleCount(data, model);
            // The cap of 64 bounds the time a large triangle count can take.
            for (uint32_t t = 0; t < triangles && t < 64; ++t)
            {
                uint8_t corners[3];
                Check(LevelChunkLookups::PrjtTriangle(data, model, t, corners));
                // Corners are indices read from the data, so kept data must have a vertex for each
                // of the three.
                for (uint8_t v : corners)
                {
                    int8_t vertex[3];
                    Check(LevelChunkLookups::PrjtVertex(data, model, v, vertex));
                }
            }
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Two bytes are needed for the kind and the version; exactly two give an entry with no data.
    if (size < 2)
        return 0;
    SetDataReportHook(&QuietData);
    const DevReportHook previousDev = SetDevReportHook(&QuietDev);
    const ChunkKindRule& rule = *kRules[data[0] % (sizeof(kRules) / sizeof(kRules[0]))];
    ChunkImage image;
    image.Add(rule.m_tag, data[1], std::vector<uint8_t>(data + 2, data + size));
    if (image.Attach())
    {
        const ChunkArchive& archive = image.Archive();
        if (rule.m_tag == kGlut)
        {
            IdLookupTable table;
            table.AttachChunk(archive, 0);
            for (uint32_t key : {0u, 1u, 0xFFFFu})
                table.Find(key);
            table.DetachChunk();
        }
        else if (rule.m_tag == kWorm)
        {
            NamedRecordTable table;
            table.AttachChunk(archive, 0);
            const uint8_t name[16] = {};
            const uint8_t* found = table.FindByName(name);
            // A match must have its whole record inside the entry, not just its first byte.
            Check(found == nullptr || archive.EntryBounds(0).Contains(found, kWormEntryBytes));
            table.DetachChunk();
        }
        else
        {
            GebrChunkManager gebr;
            SceneChunkFacadeB rooms;
            ChunkManager plain(rule, 4, 1);
            // The tag decides which manager supplies the handler, and the cast to IrdtHandler
            // further down relies on this choice.
            ChunkManager& manager = rule.m_tag == kGebr ? static_cast<ChunkManager&>(gebr)
                                    : rule.m_tag == kIrdt ? static_cast<ChunkManager&>(rooms)
                                                          : plain;
            auto* handler = static_cast<ChunkHandler*>(manager.GetChunkInterface());
            Check(handler != nullptr);
            handler->AttachChunk(archive, 0);
            const bool versionAccepted = data[1] >= rule.m_minVersion && data[1] <= rule.m_maxVersion;
            // Holds one way only: a refused version must leave no data, while an accepted one may
            // still be refused for its contents.
            Check(versionAccepted || !handler->HasData());
            if (handler->HasData())
            {
                Check(rule.m_check == nullptr || rule.m_check(handler->Data()));
                ExerciseLookups(rule.m_tag, handler->Data());
                if (rule.m_tag == kIrdt)
                    for (uint32_t i = 0; i < 100; ++i)
                        static_cast<IrdtHandler*>(handler)->PreparedMatrix(i);
            }
            // Detached while the image is still alive, and before the manager is given the chunk
            // back.
            handler->DetachChunk();
            ChunkInterface* chunk = handler;
            manager.OnLoaderDestroyed(chunk);
        }
    }
    // Reached also when the image does not attach, so the hooks never carry over to the next input
    // in the same process.
    SetDevReportHook(previousDev);
    SetDataReportHook(nullptr);
    return 0;
}
