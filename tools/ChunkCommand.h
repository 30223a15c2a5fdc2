#pragma once

/// "tamsol-data chunk ...": lists, extracts and builds chunk archives. argv[1] is "chunk".
/// - list FILE: one line per entry, tab-separated: index, tag (its four characters when all are
///   printable, else 0x and the tag's little-endian word in 8 hex digits), entry version, data size,
///   name.
/// - extract FILE INDEX OUT: writes the entry's data (expanded when packed) to OUT.
/// - build OUT [--image|--streamed|--packed] [--shift N] [--form F] TAG:VERSION:NAME:FILE ...
///   writes an archive; --shift and --form apply to the entries that follow them.
/// An unpacked archive is read whole as an image, a packed one streamed through the file slots.
/// Answers the exit code: 0, 1 on a damaged or unreadable file (after one line naming it and what is
/// wrong), 2 on bad usage.
int RunChunkCommand(int argc, char** argv);

/// The usage lines of the command.
extern const char* const kChunkUsage;
