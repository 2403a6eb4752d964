#pragma once

// HLSL drawn by the OpenGL driver: glslang compiles a text's stages, spirv-cross writes them back in GLSL,
// and the result becomes an effect text of the OpenGL device, whose values may come from what a recording
// device was sent for the same variant.
//
//     const HlslOnOpenGL text(hlsl, {"FACE_FORWARD"}, "VS_Main", "PS_Main");
//     const AutoPtr<EffectInstance> instance = MakeInstance(text.Effect());

#include "vyr/effects/EffectInstance.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vyr::Test {

/// A text's vertex and pixel entry points under those macros. The GLSL keeps the HLSL names of the globals,
/// which become plain uniforms with the semantics of their HLSL declarations, so that the device binds its
/// own values to them; globals in named constant buffers are not taken. The text ends where its first
/// technique begins. The vertex stage takes one structure; the pixel stage's first target is the effect's
/// only output.
class HlslOnOpenGL {
public:
    HlslOnOpenGL(std::string_view hlsl, const std::vector<std::string>& macros, const char* vertexEntry,
                 const char* pixelEntry);

    /// False, with the tools' messages in `Log`, when a stage did not compile; the texts are then kept in
    /// the test folder, and removed otherwise.
    bool Ok() const { return mOk; }
    const std::string& Log() const { return mLog; }

    std::string Effect() const;

private:
    bool mOk = false;
    std::string mLog;
    std::string mVertexEntry;
    std::string mPreprocessed;
    std::string mVertex;
    std::string mPixel;
};

/// A value that a recording device was sent, read from a call such as "ActivateFloat3(gColor, 0.5, 0.5,
/// 0.5)".
struct Activation {
    std::string kind; ///< "Float", "Float2", "Float3", "Float4", "Int" or "Bool".
    std::string name;
    std::vector<float> numbers;
};

/// Nothing for a call of another kind.
std::optional<Activation> ParseActivation(const std::string& call);

/// Writes the value into the instance's parameter of that name; false when it has none.
bool SetActivation(Devices::EffectInstance& instance, const Activation& value);

} // namespace Vyr::Test
