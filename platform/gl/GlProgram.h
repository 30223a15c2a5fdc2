#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// Compiles and links a program from a vertex and a fragment text; answers the program name,
/// or 0 with the compiler's or linker's log in `log`. The D3dFixedState block, when the texts
/// declare it, is bound to its binding point, and a sampler uniform named "u_Texture" to unit 0.
uint32_t LinkGlProgram(std::string_view vertexSource, std::string_view fragmentSource, std::string& log);

/// Deletes a program made by LinkGlProgram (0 is ignored).
void DeleteGlProgram(uint32_t program);
