/*
 * Maps each archive error code to a fixed phrase for tools and reports. The phrases are string
 * literals, so the pointer stays valid for the whole run and the caller must not free it. They
 * carry no entry number or path, so a message that needs one has to add it.
 */
#include "core/files/ChunkArchiveError.h"

const char* ChunkArchiveErrorText(EChunkArchiveError error)
{
    // There is no default label, so a compiler that checks switches over enums can point out an
    // enumerator added without a phrase here.
    switch (error)
    {
    case EChunkArchiveError_None: return "no error";
    case EChunkArchiveError_CannotOpen: return "cannot be opened";
    case EChunkArchiveError_TooSmall: return "too small to be a chunk archive";
    case EChunkArchiveError_ReadFailed: return "a read failed";
    case EChunkArchiveError_BadMagic: return "not a chunk archive (no \"CHNK\" magic)";
    case EChunkArchiveError_BadVersion: return "unknown archive version";
    // Differs from BadVersion: the number lies within 1-3, but the chosen way of opening does not
    // take it.
    case EChunkArchiveError_UnsupportedVersion: return "archive version cannot be read this way";
    case EChunkArchiveError_TableBeyondFile: return "entry table runs past the end of the file";
    case EChunkArchiveError_TotalSizeBeyondFile: return "total size in the header is larger than the file";
    case EChunkArchiveError_AlignmentShift: return "alignment shift of 32 or more";
    case EChunkArchiveError_EntryBeyondFile: return "entry runs past the end of the file";
    case EChunkArchiveError_EntryMisaligned: return "entry offset is not on its alignment";
    case EChunkArchiveError_EntriesOutOfOrder: return "packed entry starts before the previous one";
    case EChunkArchiveError_EntryOverlaysTable: return "entry block overlays the header or the entry table";
    case EChunkArchiveError_EntriesOverlap: return "entry block overlaps another entry's block";
    case EChunkArchiveError_CopyLengthMismatch: return "packed entry in copy form disagrees with its stored size";
    case EChunkArchiveError_PackedSpanTooLong: return "packed entry is longer than its buffer";
    case EChunkArchiveError_PackedBlockDamaged: return "packed entry does not expand";
    case EChunkArchiveError_PackedBlockShort: return "packed entry is shorter than its stored size";
    case EChunkArchiveError_NotOpen: return "archive is not open";
    case EChunkArchiveError_NotStreamed: return "archive is not streamed";
    case EChunkArchiveError_BadIndex: return "no entry with that index";
    case EChunkArchiveError_BufferTooSmall: return "buffer is smaller than the entry";
    case EChunkArchiveError_TooManyReads: return "too many reads waiting";
    case EChunkArchiveError_BufferBusy: return "a read into the buffer is still under way";
    case EChunkArchiveError_OutOfMemory: return "out of memory";
    }
    // Reached only by a value that matches no enumerator, such as a cast integer, so callers get a
    // printable string and never null.
    return "unknown error";
}
