/*
 * Turns the shader sources of an effect pass into a linked program, and lists the uniforms left in
 * it. BuildProgram compiles and attaches one stage after another and then links; the first failure
 * ends the work, puts the driver's message in the log and returns an empty object. The unfinished
 * program is deleted by its SharedObject on that way out. ActiveUniforms expects a program that
 * has been linked.
 */
#include "opengl/native/Program.h"

#include "vyr/foundation/Fwd.h"
#include "vyr/objects/Scope.h"

namespace Vyr::Devices::OpenGL {
namespace {

struct StageKind {
    GLenum type;
    std::string_view name;
};

// In the order of EffectText::EStage.
constexpr StageKind kStageKinds[] = {{GL_VERTEX_SHADER, "vertex"},
                                     {GL_TESS_CONTROL_SHADER, "tessellation control"},
                                     {GL_TESS_EVALUATION_SHADER, "tessellation evaluation"},
                                     {GL_GEOMETRY_SHADER, "geometry"},
                                     {GL_FRAGMENT_SHADER, "pixel"}};

/// Shaders and programs report alike, through functions of their own.
bool CheckStatus(GLuint object, GLenum status, PFNGLGETSHADERIVPROC getValue,
                 PFNGLGETSHADERINFOLOGPROC getLog, const std::string& heading, std::string& log) {
    // Starting from false makes a query that writes nothing, as for an invalid object, count as a
    // failure.
    GLint succeeded = GL_FALSE;
    getValue(object, status, &succeeded);
    if (!succeeded) {
        GLint length = 0;
        // This length includes the closing null, but getLog stores the length without it. A log of
        // "abc" gives 4 and then 3, and the substr below cuts the null off.
        getValue(object, GL_INFO_LOG_LENGTH, &length);
        std::string text(length, '\0');
        getLog(object, length, &length, text.data());
        log = heading + ":\n" + text.substr(0, length);
    }
    return succeeded;
}

} // namespace

SharedObject BuildProgram(Driver& driver, const EffectText::Pass& pass, std::string& log) {
    SharedObject program = SharedObject::NewProgram(driver);
    for (std::size_t stage = 0; stage < EffectText::kStageCount; ++stage) {
        // A stage without text is left out of the program.
        if (pass.sources[stage].empty()) {
            continue;
        }
        const GLuint shader = glCreateShader(kStageKinds[stage].type);
        const ScopeExit deleteShader(
            [shader] { glDeleteShader(shader); }); // it lives on while it is attached
        const char* const source = pass.sources[stage].c_str();
        // With no lengths given, OpenGL reads the source up to its closing null.
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        const std::string heading =
            "the " + std::string(kStageKinds[stage].name) + " shader of pass " + pass.name;
        if (!CheckStatus(shader, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, heading, log)) {
            return {};
        }
        glAttachShader(program.Name(), shader);
    }
    glLinkProgram(program.Name());
    if (!CheckStatus(program.Name(), GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog,
                     "linking pass " + pass.name, log)) {
        return {};
    }
    return program;
}

std::set<std::string, std::less<>> ActiveUniforms(const SharedObject& program) {
    GLint count = 0;
    GLint longest = 0;
    glGetProgramiv(program.Name(), GL_ACTIVE_UNIFORMS, &count);
    glGetProgramiv(program.Name(), GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);

    std::set<std::string, std::less<>> names;
    std::string buffer(longest, '\0');
    for (GLint uniform = 0; uniform < count; ++uniform) {
        GLsizei length = 0;
        glGetActiveUniformName(program.Name(), uniform, longest, &length, buffer.data());
        const std::string_view name(buffer.data(), length);
        // Both "lights[0].color" and "lights[1].size" become "lights", which the set keeps once.
        // For a plain name find_first_of returns npos, and substr keeps all of it.
        names.emplace(name.substr(0, name.find_first_of("[.")));
    }
    return names;
}

} // namespace Vyr::Devices::OpenGL
