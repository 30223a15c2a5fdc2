#pragma once

/// Why a chunk archive was refused, or why one of its entries could not be read. The archive keeps
/// the last one with the entry it concerns, so that tools can say what is wrong.
enum EChunkArchiveError
{
    EChunkArchiveError_None = 0,
    EChunkArchiveError_CannotOpen,          ///< the file is missing or cannot be opened
    EChunkArchiveError_TooSmall,            ///< fewer bytes than a header (32 for a streamed file)
    EChunkArchiveError_ReadFailed,          ///< a read was refused or given up by the file system
    EChunkArchiveError_BadMagic,            ///< no "CHNK" magic
    EChunkArchiveError_BadVersion,          ///< a version other than 1-3
    EChunkArchiveError_UnsupportedVersion,  ///< a valid version this way of reading does not take
    EChunkArchiveError_TableBeyondFile,     ///< the entry table runs past the end of the data
    EChunkArchiveError_TotalSizeBeyondFile, ///< the header's total size is more than the data holds
    EChunkArchiveError_AlignmentShift,      ///< an entry's alignment shift is 32 or more
    EChunkArchiveError_EntryBeyondFile,     ///< an entry's block runs past the end of the data
    EChunkArchiveError_EntryMisaligned,     ///< an entry's offset is not on its alignment or block
    EChunkArchiveError_EntriesOutOfOrder,   ///< a packed entry starts before the one listed before it
    EChunkArchiveError_EntryOverlaysTable,  ///< an entry's block starts inside the header or the entry table
    EChunkArchiveError_EntriesOverlap,      ///< two entries' blocks share bytes (in place they would alias)
    EChunkArchiveError_CopyLengthMismatch,  ///< a packed entry in copy form holds another length than its stored size
    EChunkArchiveError_PackedSpanTooLong,   ///< a packed entry's bytes do not fit its buffer
    EChunkArchiveError_PackedBlockDamaged,  ///< a packed entry's LZRW3-A block does not expand
    EChunkArchiveError_PackedBlockShort,    ///< a packed entry's bytes are fewer than its stored block
    EChunkArchiveError_NotOpen,             ///< the archive is closed
    EChunkArchiveError_NotStreamed,         ///< entries are loaded only from a streamed archive
    EChunkArchiveError_BadIndex,            ///< no entry has that index
    EChunkArchiveError_BufferTooSmall,      ///< the caller's buffer is below the entry's buffer size
    EChunkArchiveError_TooManyReads,        ///< every read record of the archive is in use
    EChunkArchiveError_BufferBusy,          ///< a read into that buffer is still under way
    EChunkArchiveError_OutOfMemory,         ///< the table could not be held in memory
};

/// One line describing the error, for tools and reports.
const char* ChunkArchiveErrorText(EChunkArchiveError error);
