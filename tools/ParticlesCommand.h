#pragma once

/// "tamsol-data particles FILE": reads the particle effect file FILE (its first entry's "PTDT"
/// entry) as the game does and prints each definition: its id in decimal, flags and cull radius,
/// then one line per emitter with its key count and particle budget. argv[1] is "particles".
/// Answers the exit code: 0; 1 when the file is not such an archive or a definition is refused
/// (after one line naming the file and why); 2 on bad usage.
int RunParticlesCommand(int argc, char** argv);

/// The usage lines of the command.
extern const char* const kParticlesUsage;
