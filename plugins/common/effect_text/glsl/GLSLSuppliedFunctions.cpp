/*
 * Builds a table of one-line GLSL functions for calls such as lerp or texture2D, one entry per
 * overload. Each entry's comparable signature and its definition grow from the same parameter
 * list, so the two agree. The table is filled on the first call of SuppliedFunctions and only read
 * afterwards.
 */
#include "common/effect_text/glsl/GLSLSuppliedFunctions.h"

#include <vector>

namespace Vyr::Devices::EffectText {
namespace {

constexpr bool kPixelStageOnly = true;

class Library {
public:
    Library() {
        for (const std::string type : {"float", "vec2", "vec3", "vec4"}) {
            Add(type, "saturate", {type}, "return clamp(a, 0.0, 1.0);");
            Add(type, "atan2", {type, type}, "return atan(a, b);");
            Add(type, "lerp", {type, type, type}, "return mix(a, b, c);");
            // For float this would define lerp(float,float,float) a second time, which GLSL
            // refuses.
            if (type != "float") {
                Add(type, "lerp", {type, type, "float"}, "return mix(a, b, c);");
            }
            // lessThan takes vectors only, so float needs the plain comparison. A vector is
            // discarded as soon as one component is negative.
            const std::string isNegative =
                type == "float" ? "a < 0.0" : "any(lessThan(a, " + type + "(0.0)))";
            Add("void", "clip", {type}, "if (" + isNegative + ") discard;", kPixelStageOnly);
        }
        AddLookups("texture1D", "texture1DLod", "sampler1D", "float");
        AddLookups("texture2D", "texture2DLod", "sampler2D", "vec2");
        AddLookups("texture3D", "texture3DLod", "sampler3D", "vec3");
        AddLookups("textureCube", "textureCubeLod", "samplerCube", "vec3");
    }

    std::span<const SuppliedFunction> Functions() const { return mFunctions; }

private:
    void AddLookups(std::string_view name, std::string_view lodName, const std::string& sampler,
                    const std::string& coordinate) {
        Add("vec4", name, {sampler, coordinate}, "return texture(a, b);");
        // The third argument is a bias on the mip level, which GLSL accepts in the pixel stage
        // only.
        Add("vec4", name, {sampler, coordinate, "float"}, "return texture(a, b, c);", kPixelStageOnly);
        Add("vec4", lodName, {sampler, coordinate, "float"}, "return textureLod(a, b, c);");
    }

    /// The parameters are called a, b and c.
    void Add(const std::string& result, std::string_view name, const std::vector<std::string>& types,
             const std::string& body, bool pixelStageOnly = false) {
        std::string signature(name);
        std::string head = result + ' ' + signature;
        // The types must not be empty, because the first one brings the opening parenthesis. For
        // {"vec2", "float"} the signature gains "(vec2,float" and the head "(vec2 a,float b".
        for (char parameter = 'a'; const std::string& type : types) {
            const char separator = parameter == 'a' ? '(' : ',';
            signature += separator + type;
            head += separator + type + ' ' + parameter++;
        }
        // The entry keeps only a view of the name, so callers must pass text that outlives the
        // table, as literals do.
        mFunctions.push_back({name, signature + ')', head + ") { " + body + " }", pixelStageOnly});
    }

    std::vector<SuppliedFunction> mFunctions;
};

} // namespace

std::span<const SuppliedFunction> SuppliedFunctions() {
    static const Library library;
    return library.Functions();
}

} // namespace Vyr::Devices::EffectText
