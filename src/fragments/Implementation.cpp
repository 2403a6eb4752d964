#include "vyr/fragments/Implementation.h"

#include "fragments/ListAccess.h"

#include <cmath>

namespace Vyr::Devices {
namespace {

constexpr float kVersionTolerance = 0.0001f;

bool SameVersion(float a, float b) {
    return std::abs(a - b) < kVersionTolerance;
}

void SetGrowing(SourceImplementation::SourceList& texts, int index, UStringA* text) {
    while (texts.Count() <= index && texts.Add(nullptr)) {
    }
    if (HasIndex(texts, index)) {
        texts[index] = text;
    }
}

} // namespace

bool ABaseImplementation::Matches(UString* renderer, UString* language, float languageVersion,
                                  float version) const {
    return renderer == mRenderer && language == mLanguage && SameVersion(languageVersion, mLanguageVersion) &&
           (version < 0.0f || SameVersion(version, mVersion));
}

bool ABaseImplementation::Matches(const ABaseImplementation& other) const {
    return Matches(other.mRenderer, other.mLanguage, other.mLanguageVersion, other.mVersion);
}

UStringA* SourceImplementation::Source(int index) const {
    return ElementOrNull(mSources, index);
}

void SourceImplementation::Source(UStringA* text, int index) {
    SetGrowing(mSources, index, text);
}

UStringA* SourceImplementation::AlternateSource(int index) const {
    return ElementOrNull(mAlternateSources, index);
}

void SourceImplementation::AlternateSource(UStringA* text, int index) {
    SetGrowing(mAlternateSources, index, text);
}

int SourceImplementation::IndexOfDeclaration(UStringA* name) const {
    for (int i = 0; i < mDeclarations.Count(); ++i) {
        if (mDeclarations[i].name == name) {
            return i;
        }
    }
    return -1;
}

void SourceImplementation::RemoveDeclaration(int index) {
    if (HasIndex(mDeclarations, index)) {
        mDeclarations.RemoveAt(index);
    }
}

UStringA* SourceImplementation::DeclarationName(int index) const {
    return HasIndex(mDeclarations, index) ? mDeclarations[index].name : nullptr;
}

void SourceImplementation::DeclarationName(int index, UStringA* name) {
    if (HasIndex(mDeclarations, index)) {
        mDeclarations[index].name = name;
    }
}

UStringA* SourceImplementation::DeclarationBody(int index) const {
    return HasIndex(mDeclarations, index) ? mDeclarations[index].body : nullptr;
}

void SourceImplementation::DeclarationBody(int index, UStringA* body) {
    if (HasIndex(mDeclarations, index)) {
        mDeclarations[index].body = body;
    }
}

} // namespace Vyr::Devices
