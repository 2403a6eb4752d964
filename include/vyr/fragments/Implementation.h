#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/List.h"

namespace Vyr::Devices {

/// The body of a shade fragment for one renderer, shading language and language version.
class VYR_DEVICES_API ABaseImplementation : public IClone,
                                            public ARefCounted,
                                            public NetObjectCountImpl<ABaseImplementation> {
public:
    VYR_OBJECT(ABaseImplementation, ARefCounted, L"ABaseImplementation")

    enum class EImplementationType { Source = 0, Procedural = 1 };

    ABaseImplementation() = default;
    ABaseImplementation(UString* renderer, UString* language, float languageVersion, float version)
        : mRenderer(renderer), mLanguage(language), mLanguageVersion(languageVersion), mVersion(version) {}

    ABaseImplementation* Clone() const override = 0;
    virtual EImplementationType ImplementationType() const = 0;

    /// Versions match within 0.0001; a negative `version` accepts any.
    virtual bool Matches(UString* renderer, UString* language, float languageVersion, float version) const;
    virtual bool Matches(const ABaseImplementation& other) const;

    UString* Renderer() const { return mRenderer; }
    void Renderer(UString* renderer) { mRenderer = renderer; }
    UString* Language() const { return mLanguage; }
    void Language(UString* language) { mLanguage = language; }
    float LanguageVersion() const { return mLanguageVersion; }
    void LanguageVersion(float version) { mLanguageVersion = version; }
    /// The implementation's own version, by which a fragment chooses among several for one language.
    float Version() const { return mVersion; }
    void Version(float version) { mVersion = version; }

private:
    UString* mRenderer = nullptr;
    UString* mLanguage = nullptr;
    float mLanguageVersion = 0.0f;
    float mVersion = 0.0f;
};

/// An implementation as shader text. All texts are interned; a getter answers null outside its list.
class VYR_DEVICES_API SourceImplementation : public ABaseImplementation {
public:
    VYR_INTERFACE(SourceImplementation, ABaseImplementation, L"SourceImplementation")

    /// Supporting text, such as a structure or a shared function, that must precede the source.
    struct Declaration {
        UStringA* name = nullptr;
        UStringA* body = nullptr;

        bool operator==(const Declaration&) const = default;
    };
    using SourceList = _ArrayList<UStringA*>;
    using DeclarationList = _ArrayList<Declaration>;

    using ABaseImplementation::ABaseImplementation;

    SourceImplementation* Clone() const override { return new SourceImplementation(*this); }
    EImplementationType ImplementationType() const override { return EImplementationType::Source; }

    /// The function of the source that a compiler calls.
    UStringA* FunctionName() const { return mFunctionName; }
    virtual void FunctionName(const char* name) { FunctionName(InternA(name)); }
    virtual void FunctionName(UStringA* name) { mFunctionName = name; }

    /// Setting a source beyond the end fills the gap with nulls.
    virtual int SourceCount() const { return mSources.Count(); }
    virtual UStringA* Source(int index) const;
    virtual void Source(const char* text, int index) { Source(InternA(text), index); }
    virtual void Source(UStringA* text, int index);

    /// A second list of sources; the first is the vertex-stage text of an interpolant.
    virtual int AlternateSourceCount() const { return mAlternateSources.Count(); }
    UStringA* AlternateSource(int index) const;
    virtual void AlternateSource(const char* text, int index) { AlternateSource(InternA(text), index); }
    virtual void AlternateSource(UStringA* text, int index);

    /// Appends, even a name that is declared already; the searches by name find the first.
    virtual void AddDeclaration(const char* name, const char* body) {
        AddDeclaration(InternA(name), InternA(body));
    }
    virtual void AddDeclaration(UStringA* name, UStringA* body) { mDeclarations.Add({name, body}); }
    virtual int IndexOfDeclaration(UStringA* name) const;
    virtual bool ContainsDeclaration(UStringA* name) const { return IndexOfDeclaration(name) >= 0; }
    virtual void RemoveDeclaration(int index);
    virtual void RemoveDeclaration(UStringA* name) { RemoveDeclaration(IndexOfDeclaration(name)); }
    virtual void ClearDeclarations() { mDeclarations.Clear(); }

    int DeclarationCount() const { return mDeclarations.Count(); }
    UStringA* DeclarationName(int index) const;
    void DeclarationName(int index, UStringA* name);
    UStringA* DeclarationBody(int index) const;
    void DeclarationBody(int index, UStringA* body);

private:
    /// Texts by index. Nearly every implementation has one, which is kept in place; the others follow in a
    /// list.
    class Texts {
    public:
        int Count() const { return mCount; }
        /// Null outside the texts.
        UStringA* At(int index) const;
        /// Fills a gap up to the index with nulls; does nothing when memory is short.
        void Set(int index, UStringA* text);

    private:
        UStringA* mFirst = nullptr;
        SourceList mRest;
        int mCount = 0;
    };

    UStringA* mFunctionName = nullptr;
    Texts mSources;
    Texts mAlternateSources;
    DeclarationList mDeclarations;
};

/// The base of a host's implementations that are not shader text.
class VYR_DEVICES_API AProceduralImplementation : public ABaseImplementation {
public:
    VYR_INTERFACE(AProceduralImplementation, ABaseImplementation, L"ProceduralImplementation")

    using ABaseImplementation::ABaseImplementation;

    EImplementationType ImplementationType() const override { return EImplementationType::Procedural; }
};

} // namespace Vyr::Devices
