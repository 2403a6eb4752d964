#pragma once

#include "common/effect_text/DeclarationReader.h"

namespace Vyr::Devices::EffectText {

/// Reads the declarations of preprocessed HLSL. Function bodies and pass states are passed over unchecked.
class HLSLReader : private DeclarationReader {
public:
    /// The tokens must outlive the reader.
    void Read(TokenSpan text);

    /// What the function of that name takes from vertex streams.
    std::vector<Variable> VertexInputsOf(std::string_view entryPoint, Location where) const;

    EffectDescription TakeEffect() { return std::move(mEffect); }

private:
    struct Qualifiers {
        bool isInternal = false; ///< `static` or `groupshared`: not a parameter.
        bool isUniform = false;
        bool isOutput = false;
    };

    void ReadTopLevel(TokenCursor& cursor);
    void ReadConstantBuffer(TokenCursor& cursor);
    void ReadTypedef(TokenCursor& cursor);
    void ReadObject(TokenCursor& cursor);
    void ReadFunction(TokenCursor& cursor);
    void ReadGlobals(TokenCursor& cursor, std::string_view constantBuffer);
    void ReadGlobal(TokenCursor& cursor, const Type& type, const Qualifiers& qualifiers,
                    std::string_view constantBuffer);
    void ReadInitializer(TokenSpan initializer, Location where, Parameter& parameter) const;
    Type ReadStructure(TokenCursor& cursor);
    void ReadTechnique(TokenCursor& cursor);
    Pass ReadPass(TokenCursor& cursor) const;
    std::string_view EntryPointOf(TokenSpan shader) const;

    static Qualifiers ReadQualifiers(TokenCursor& cursor);
    Type ReadType(TokenCursor& cursor) const;
    std::vector<Annotation> ReadAnnotations(TokenCursor& cursor) const;

    std::map<std::string, Type, std::less<>> mTypedefs;
    std::map<std::string_view, TokenSpan> mFunctionParameters;
    std::map<std::string_view, std::string_view> mShaderObjects; // the entry point of each
};

} // namespace Vyr::Devices::EffectText
