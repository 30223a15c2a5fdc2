#pragma once

#include "core/files/FourCC.h"
#include "world/chunks/ChunkHandler.h"

#include <cstdint>

/// The level chunk kinds: each tag with the entry versions its handlers read and the check its data
/// must pass. Offsets in chunk data count from the start of the entry's data.
namespace LevelChunkKinds
{
inline constexpr uint32_t kJnr = fourCC("JNR!");
inline constexpr uint32_t kGepm = fourCC("GEPM");
inline constexpr uint32_t kGebi = fourCC("GEBI");
inline constexpr uint32_t kGrtd = fourCC("GRTD");
inline constexpr uint32_t kGebr = fourCC("GEBR");
inline constexpr uint32_t kAnod = fourCC("ANOD");
inline constexpr uint32_t kProp = fourCC("PROP");
inline constexpr uint32_t kAsrd = fourCC("ASRD");
inline constexpr uint32_t kAtrd = fourCC("ATRD");
inline constexpr uint32_t kScnd = fourCC("SCND");
inline constexpr uint32_t kIrdt = fourCC("IRDT");
inline constexpr uint32_t kPrjt = fourCC("PRJT");
inline constexpr uint32_t kGlut = fourCC("GLUT");
inline constexpr uint32_t kWorm = fourCC("WORM");

/// The check word ASRD and ATRD data must carry to be kept.
inline constexpr uint32_t kEntityCheckWord = 27;
/// Object types of the scene handlers, carried in their events.
inline constexpr int32_t kSceneObjectType = 54;
inline constexpr int32_t kRoomTableObjectType = 55;
/// Record sizes, bytes.
inline constexpr uint32_t kAnodRecordBytes = 32;
inline constexpr uint32_t kPropRecordBytes = 96;
inline constexpr uint32_t kAsrdEntryBytes = 8;
inline constexpr uint32_t kRoomRecordBytes = 24;
inline constexpr uint32_t kRoomMatrixBytes = 64;
inline constexpr uint32_t kMaxRooms = 80;
inline constexpr uint32_t kWormEntryBytes = 24;
inline constexpr uint32_t kWormNameBytes = 16;
/// After a WORM entry's name: the u32 id of the static set holding the named placement, then the
/// u32 index of the placement in the set's instance block.
inline constexpr uint32_t kWormSetIdAt = 16;
inline constexpr uint32_t kWormPlacementAt = 20;

bool CheckJnr(const DataBounds& data);
bool CheckGepm(const DataBounds& data);
bool CheckGebi(const DataBounds& data);
bool CheckGrtd(const DataBounds& data);
bool CheckGebr(const DataBounds& data);
bool CheckAnod(const DataBounds& data);
bool CheckProp(const DataBounds& data);
bool CheckAsrd(const DataBounds& data);
bool CheckAtrd(const DataBounds& data);
bool CheckScnd(const DataBounds& data);
bool CheckIrdt(const DataBounds& data);
bool CheckPrjt(const DataBounds& data);
bool CheckGlut(const DataBounds& data);
bool CheckWorm(const DataBounds& data);

inline constexpr ChunkKindRule kJnrRule{kJnr, 5, 6, &CheckJnr, 0};
inline constexpr ChunkKindRule kGepmRule{kGepm, 3, 4, &CheckGepm, 0};
inline constexpr ChunkKindRule kGebiRule{kGebi, 9, 10, &CheckGebi, 0};
inline constexpr ChunkKindRule kGrtdRule{kGrtd, 1, 2, &CheckGrtd, 0};
inline constexpr ChunkKindRule kGebrRule{kGebr, 0, 0, &CheckGebr, 0};
inline constexpr ChunkKindRule kAnodRule{kAnod, 3, 4, &CheckAnod, 0};
inline constexpr ChunkKindRule kPropRule{kProp, 2, 3, &CheckProp, 0};
inline constexpr ChunkKindRule kAsrdRule{kAsrd, 2, 3, &CheckAsrd, 0};
inline constexpr ChunkKindRule kAtrdRule{kAtrd, 2, 3, &CheckAtrd, 0};
inline constexpr ChunkKindRule kScndRule{kScnd, 2, 3, &CheckScnd, kSceneObjectType};
inline constexpr ChunkKindRule kIrdtRule{kIrdt, 3, 3, &CheckIrdt, kRoomTableObjectType};
inline constexpr ChunkKindRule kPrjtRule{kPrjt, 0, 255, &CheckPrjt, 0};
inline constexpr ChunkKindRule kGlutRule{kGlut, 2, 3, &CheckGlut, 0};
inline constexpr ChunkKindRule kWormRule{kWorm, 2, 3, &CheckWorm, 0};

/// A 16-bit packed model id (table in the top 6 bits, index in the low 10) as the 32-bit id
/// (table << 16 | index) that look-ups compare.
constexpr uint32_t ExpandPackedId(uint32_t packed)
{
    return (packed / 1024u) * 65536u + packed % 1024u;
}
}
