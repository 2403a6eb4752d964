/*
 * Matches shader implementations by renderer, language and version, and stores the texts and
 * declarations of a source implementation. Main and alternate sources both go through `Texts`,
 * which keeps element 0 in a field of its own and the others in a list shifted by one. A read
 * outside the stored range gives null, and a write to a declaration that does not exist is
 * dropped, so callers may pass unchecked indices.
 */
#include "vyr/fragments/Implementation.h"

#include "fragments/ListAccess.h"

#include <algorithm>
#include <cmath>

namespace Vyr::Devices {
namespace {

constexpr float kVersionTolerance = 0.0001f;

// The bound is strict and absolute: 3.0 and 3.00005 are the same version, 3.0 and 3.1 are not.
bool SameVersion(float a, float b) {
    return std::abs(a - b) < kVersionTolerance;
}

} // namespace

// Renderer and language are compared as pointers, so equal text matches only when both sides hold
// the same string object. A negative `version` accepts any version; `languageVersion` has no such
// wildcard.
bool ABaseImplementation::Matches(UString* renderer, UString* language, float languageVersion,
                                  float version) const {
    return renderer == mRenderer && language == mLanguage && SameVersion(languageVersion, mLanguageVersion) &&
           (version < 0.0f || SameVersion(version, mVersion));
}

bool ABaseImplementation::Matches(const ABaseImplementation& other) const {
    return Matches(other.mRenderer, other.mLanguage, other.mLanguageVersion, other.mVersion);
}

// With nothing stored, index 0 falls through to `mRest` at -1, which the index check turns into
// null.
UStringA* SourceImplementation::Texts::At(int index) const {
    return index == 0 && mCount > 0 ? mFirst : ElementOrNull(mRest, index - 1);
}

void SourceImplementation::Texts::Set(int index, UStringA* text) {
    if (index < 0) {
        return;
    }
    if (index == 0) {
        mFirst = text;
        mCount = std::max(mCount, 1);
        return;
    }
    // Pads the gap with nulls: `Set(3, text)` on an empty object grows `mRest` to three elements,
    // writes `mRest[2]` and makes `mCount` 4. If `Add` fails, the loop ends early and the check
    // below drops the write.
    while (mRest.Count() < index && mRest.Add(nullptr)) {
    }
    if (HasIndex(mRest, index - 1)) {
        mRest[index - 1] = text;
        mCount = std::max(mCount, index + 1);
    }
}

UStringA* SourceImplementation::Source(int index) const {
    return mSources.At(index);
}

void SourceImplementation::Source(UStringA* text, int index) {
    mSources.Set(index, text);
}

UStringA* SourceImplementation::AlternateSource(int index) const {
    return mAlternateSources.At(index);
}

void SourceImplementation::AlternateSource(UStringA* text, int index) {
    mAlternateSources.Set(index, text);
}

// Names are compared as pointers, and the first of several equal entries wins.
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
