#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

/// What an effect text declares, as plain data. EffectReader.h makes one from HLSL or ".vyrfx" text.
namespace Vyr::Devices::EffectText {

enum class ELanguage { HLSL, GLSL };

/// The programmable stages in pipeline order.
enum class EStage { Vertex, Hull, Domain, Geometry, Pixel };
inline constexpr std::size_t kStageCount = 5;

enum class EBaseType {
    Bool,
    Int,
    UInt,
    Float,
    Double,
    String,
    Struct,
    Texture1D,
    Texture2D,
    Texture3D,
    TextureCube,
    Sampler,
    Buffer,
    ByteAddressBuffer,
    StructuredBuffer,
};

struct Type {
    EBaseType base = EBaseType::Float;
    int rows = 1;          ///< Above 1 for matrices only.
    int columns = 1;       ///< The components of a vector, or of one matrix row.
    bool writable = false; ///< An unordered-access texture or buffer (HLSL's "RW" types).
    std::string name;      ///< As the text spells it, without template arguments; a structure's name.

    bool IsNumeric() const { return base <= EBaseType::Double; }
    bool IsMatrix() const { return rows > 1; }
    bool IsTexture() const { return base >= EBaseType::Texture1D && base <= EBaseType::TextureCube; }
    int ComponentCount() const { return rows * columns; }
};

/// One `type name = value;` between angle brackets. Only HLSL has them.
struct Annotation {
    std::string name;
    Type type;
    std::vector<double> numbers; ///< For a numeric type: exactly its component count.
    std::string text;            ///< For a string, without the quotes.
};

/// A structure member or a vertex input; also the common part of a parameter.
struct Variable {
    std::string name;
    Type type;
    int arraySize = 0;    ///< 0 for a single value.
    std::string semantic; ///< As written; empty when there is none.
    /// GLSL only, for parameters and structure members: the name in the sources, which may differ from
    /// `name`.
    std::string shaderName;
};

struct Structure {
    std::string name;
    std::vector<Variable> members;
};

/// A value that the host can set: a uniform, a texture, a sampler or a buffer.
struct Parameter : Variable {
    /// Empty when the text gives none; otherwise every component of every element, matrices in storage order.
    std::vector<double> defaultValue;
    std::vector<Annotation> annotations;
    std::string constantBuffer;   ///< The HLSL constant buffer that holds it, if any.
    std::string texture;          ///< For a sampler: the texture parameter that its `sampler_state` names.
    EStage scope = EStage::Pixel; ///< The stage that a ".vyrfx" scope qualifier names.
};

struct Pass {
    std::string name;
    std::vector<Annotation> annotations;

    /// What the vertex stage reads from vertex streams: scalars and vectors, without system values. An array
    /// or a matrix is listed element by element, under consecutive semantic indices. In GLSL, input i has
    /// location i.
    std::vector<Variable> vertexInputs;

    /// GLSL only: a complete shader for each stage of the pass, else empty. Line numbers in them are the
    /// text's.
    std::array<std::string, kStageCount> sources;
    int clipDistanceCount = 0;    ///< GLSL only: the clip distances that reach the rasterizer.
    bool writesPointSize = false; ///< GLSL only: the point size comes from the shaders.

    const std::string& Source(EStage stage) const { return sources[static_cast<std::size_t>(stage)]; }
};

struct Technique {
    std::string name;
    std::vector<Annotation> annotations;
    std::vector<Pass> passes;
};

/// Every list is in the order of the text.
struct EffectDescription {
    ELanguage language = ELanguage::HLSL;
    std::vector<Parameter> parameters;
    std::vector<Structure> structures; ///< A structure's members use only structures that come before it.
    std::vector<Technique> techniques;

    /// Null when there is none of that name.
    const Parameter* FindParameter(std::string_view name) const;
    const Structure* FindStructure(std::string_view name) const;
};

} // namespace Vyr::Devices::EffectText
