/*
 * Turns a vertex and a fragment text into one linked OpenGL program. Each stage is compiled on its
 * own, then both are linked, and the shader objects are given up whether or not that works, so the
 * program name is all a caller has to delete. A failure at any step answers 0 and puts the
 * driver's log, prefixed with the step that failed, into the caller's string. A linked program
 * gets its block and sampler bindings here once. The OpenGL context must be current throughout.
 */
#include "platform/gl/GlProgram.h"

#include "platform/gl/GlShaderSources.h"

#include <epoxy/gl.h>

#include <vector>

namespace
{
std::string ShaderLog(GLuint shader)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // One zeroed byte is kept even for a reported length of 0, so the text always ends and an
    // absent log reads as an empty string.
    std::vector<char> text(size_t(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(shader, GLsizei(text.size()), nullptr, text.data());
    return text.data();
}

std::string ProgramLog(GLuint program)
{
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> text(size_t(length > 0 ? length : 1), '\0');
    glGetProgramInfoLog(program, GLsizei(text.size()), nullptr, text.data());
    return text.data();
}

GLuint CompileShader(GLenum stage, std::string_view source, std::string& log)
{
    const GLuint shader = glCreateShader(stage);
    const GLchar* text = source.data();
    // The length is passed because a string_view need not end in a zero.
    const GLint length = GLint(source.size());
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE)
    {
        log = (stage == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + ShaderLog(shader);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}
} // namespace

uint32_t LinkGlProgram(std::string_view vertexSource, std::string_view fragmentSource, std::string& log)
{
    const GLuint vertex = CompileShader(GL_VERTEX_SHADER, vertexSource, log);
    if (vertex == 0)
    {
        return 0;
    }
    const GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, fragmentSource, log);
    if (fragment == 0)
    {
        glDeleteShader(vertex);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // A shader deleted while attached lives on until it is detached, so detaching first lets the
    // deletes below take effect at once.
    glDetachShader(program, vertex);
    glDetachShader(program, fragment);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
    {
        log = "link: " + ProgramLog(program);
        glDeleteProgram(program);
        return 0;
    }

    const GLuint block = glGetUniformBlockIndex(program, kGlFixedStateBlockName);
    // A program that does not use the block has no index for it, which is no error.
    if (block != GL_INVALID_INDEX)
    {
        glUniformBlockBinding(program, block, kGlFixedStateBinding);
    }
    const GLint texture = glGetUniformLocation(program, "u_Texture");
    if (texture >= 0)
    {
        // glUniform1i writes to the program in use, so this one is bound for the call. No program
        // is in use afterwards, and a caller that had one bound must bind it again.
        glUseProgram(program);
        glUniform1i(texture, 0);
        glUseProgram(0);
    }
    return program;
}

void DeleteGlProgram(uint32_t program)
{
    if (program != 0)
    {
        glDeleteProgram(program);
    }
}
