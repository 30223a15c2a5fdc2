#pragma once

/// Runs a file's registration routine while the program's static objects are initialised, before
/// main. Every file that defines services, object types or pooled types ends with one:
///
///     static const StaticRegistration s_registration{[] {
///         RegisterService(&CreateOnHeap<Ticker>, EService_Ticker);
///         RegisterObjectType(&CreateOnHeap<Ticker>, EObjectType_Ticker);
///         DeclarePooledType<StringTable>(EObjectPool_StringTables);
///     }};
///
/// The routine may run before or after those of other files: the registries and the pool table are
/// constant-initialised, and the size declarations are kept sorted, so the order changes nothing.
///
/// Linking: the subsystem libraries are static archives, and a linker takes an archive member only
/// when something refers to one of its symbols. A file whose classes are reached only by number
/// (through CreateService or CreateObjectOfType) would be left out with its routine. Programs
/// therefore link every library that holds registration routines as a whole archive (CMake's
/// WHOLE_ARCHIVE link feature, set per program with the LINK_LIBRARY_OVERRIDE_<library> property).
class StaticRegistration
{
public:
    using Routine = void (*)();

    explicit StaticRegistration(Routine routine) { routine(); }
};
