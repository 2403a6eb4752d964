#pragma once

#include "common/effect_text/ConstantExpression.h"
#include "common/effect_text/EffectDescription.h"
#include "common/effect_text/TokenCursor.h"

#include <optional>

namespace Vyr::Devices::EffectText {

/// What the HLSL and ".vyrfx" readers have in common: the description that grows, and the declarations that
/// look alike in both languages.
class DeclarationReader {
protected:
    /// Reads `name[size] : semantic`, the last two optional. Register and offset bindings are passed over.
    /// An array of arrays counts as one array of all their elements.
    Variable ReadDeclarator(TokenCursor& cursor, const Type& type) const;

    /// The texture that a sampler's state block names, or nothing. The cursor covers what is between the
    /// braces.
    static std::string ReadSamplerTexture(TokenCursor state);

    /// The components of `variable` as an initializer gives them. An array declared with "[]" gets its size
    /// here.
    std::vector<double> ReadValue(TokenSpan initializer, Location where, Variable& variable) const;
    /// Makes a constant known to later array sizes and defaults, if its initializer is simple enough to
    /// evaluate.
    void RememberConstant(Variable constant, TokenSpan initializer);
    int ReadInteger(TokenSpan expression, Location where, int lowest, int highest,
                    std::string_view what) const;

    /// A structure declared so far, or a built-in type.
    std::optional<Type> FindType(std::string_view name) const;

    /// Generated texts declare some things once for each stage, so an exact repetition is let pass.
    /// These answer false for a repetition, and throw for a different declaration of a known name.
    bool AddParameter(Parameter parameter, Location where);
    bool AddStructure(Structure structure, Location where);

    /// Appends what a variable reads from vertex streams: nothing for a system value, several inputs for a
    /// structure, an array or a matrix.
    void AddVertexInputs(const Variable& variable, Location where, std::vector<Variable>& inputs) const;

    /// `arraySize` of a variable declared with "[]", until its initializer is read.
    static constexpr int kUnsized = -1;

    EffectDescription mEffect;

private:
    NamedConstants mConstants;
    std::map<std::string, int, std::less<>> mStructureSizes; // in members, those of nested structures too
};

/// "TEXCOORD3" is the name "TEXCOORD" and the index 3; without digits the index is 0.
struct Semantic {
    explicit Semantic(std::string_view text);

    /// True for a value that the pipeline supplies to the vertex stage.
    bool IsSystemValue() const;

    std::string_view name;
    int index = 0;
};

bool SameShape(const Variable& a, const Variable& b);

} // namespace Vyr::Devices::EffectText
