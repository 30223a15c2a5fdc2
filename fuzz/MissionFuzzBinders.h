/*
 * Drives a property reader through its blocks and hands the name of each entry to every typed
 * binder, whatever type the entry really has, so mismatched types are tried as well as matching
 * ones. The reader keeps the current block itself, and the binders take only a name, which is
 * resolved through the mission's string table first. Values that come back as pointers or views
 * are read and added to a running word, so that a bad one is actually followed.
 */
#pragma once

// What both mission fuzz targets do with a property reader: every binder on every entry of every
// block, raw blocks twice; whatever the data, lists stay within their arrays and a raw block is
// placed once.
#include "core/maths/Matrix44.h"
#include "core/text/TextRef.h"
#include "fuzz/FuzzCheck.h"
#include "missions/files/MissionTables.h"
#include "missions/files/PropertyReader.h"

#include <cstdint>
#include <cstring>

inline void BindEveryEntry(PropertyReader& reader, const MissionStringTable& strings)
{
    reader.Rewind();
    // The limits of 4096 blocks and 256 entries bound the run on damaged data; HasBlock is asked
    // again after each NextBlock, before an entry is read.
    for (uint32_t block = 0; reader.HasBlock() && block < 4096; ++block, reader.NextBlock())
    {
        PropertyEntryView entry;
        for (uint32_t i = 0; reader.GetEntry(i, entry) && i < 256; ++i)
        {
            const char* const name = strings.GetString(entry.m_nameIndex);
            // The binders look up by name, so an entry whose index gives no string has nothing to
            // bind.
            if (name == nullptr)
                continue;
            // Targets are made afresh for each entry, so the checks below also hold when a binder
            // refuses and leaves its target alone: byte, for one, stays 0.
            int32_t integer = 0;
            float scalar = 0.0f;
            uint8_t byte = 0;
            uint32_t word = 0;
            float four[4] = {};
            uint8_t eight[8] = {};
            uint8_t sixteen[16] = {};
            Matrix44 matrix{};
            const char* text = nullptr;
            TextRef localised;
            WireCollection wires;
            CounterRef counter;
            ActorSetView set;
            EntityInstance* actor = nullptr;
            PropertyPairLists pairs;
            uint8_t items[4][MissionFileLayout::kItemBytes] = {};
            reader.BindInteger(name, integer);
            reader.BindScalar(name, scalar);
            reader.BindBoolean(name, byte);
            Check(byte <= 1);
            reader.BindEnum(name, integer);
            reader.BindFlags(name, word);
            reader.BindFPoint4(name, four);
            reader.BindAudioClip(name, eight);
            reader.BindInt64(name, eight);
            reader.BindFPoint3(name, sixteen);
            reader.BindMatrix(name, matrix);
            reader.BindBlock16(name, sixteen);
            reader.BindWord28(name, word);
            if (reader.BindString(name, text) && text != nullptr)
                word += uint32_t(std::strlen(text));
            reader.BindLocalisedText(name, localised);
            reader.BindName16(name, sixteen);
            if (reader.BindWireCollection(name, wires))
                for (uint32_t w = 0; w < wires.m_count; ++w)
                    word += wires.WireKind(w) + wires.WireTarget(w);
            if (reader.BindCounter(name, counter))
                counter.Increment();
            if (reader.BindActorSet(name, set))
                for (uint32_t m = 0; m < set.m_count; ++m)
                    word += uint32_t(set.MemberIndex(m));
            reader.BindActor(name, actor);
            reader.BindActorOrNone(name, actor);
            if (reader.BindPairLists(name, pairs))
                Check(pairs.m_count >= 0 && pairs.m_count <= int32_t(MissionFileLayout::kMaxPairs));
            // Starts out of range, so a binder that reports success without setting the count
            // fails the check; 4 is the number of rows in items.
            int32_t count = -1;
            if (reader.BindItems16(name, count, items, 4))
                Check(count >= 0 && count <= 4);
            if (const char16_t* unicode = reader.GetUnicodeText(name))
                word += unicode[0];
            // The second request must give the same pointer as the first; a name without a raw
            // block passes with null both times.
            const uint8_t* const raw = reader.GetRawBlock(name);
            Check(reader.GetRawBlock(name) == raw);
            if (raw != nullptr)
                word += raw[0];
        }
    }
}
