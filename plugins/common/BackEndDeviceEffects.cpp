/*
 * Turns effect sources (a file, a buffer or a set of records) into effects. Each form of source
 * asks `BeginCompiling` first, then reads the text and hands the result to `Compile`, which picks
 * the technique and has the back-end's `MakeEffect` build the effect. Failures found in `Compile`
 * end in `RecordCompileError`, which stores the reason and returns null, so that callers can
 * return its result as it is.
 */
#include "common/BackEndDevice.h"
#include "common/effects/DescribedEffect.h"
#include "common/effects/EffectSources.h"
#include "vyr/foundation/Ranges.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/Text.h"

#include <algorithm>

namespace Vyr::Devices {
namespace {

// Looks at the first record alone, so an array of `ShaderSourceFile` can be passed as
// `ShaderSource` without the element size mattering.
std::string_view NameOf(const ShaderSource* records, int count) {
    return records && count > 0 ? ViewOf(records->Name) : std::string_view();
}

} // namespace

AFXEffect* BackEndDevice::NewFXEffect(const KString& file, const ShaderMacro* macros, int macroCount) {
    return NewFXEffect(file, KString(), macros, macroCount);
}

AFXEffect* BackEndDevice::NewFXEffect(const KString& file, const KString& technique,
                                      const ShaderMacro* macros, int macroCount) {
    const ShaderMacroSpan defined = SpanOf(macros, macroCount);
    // The test comes before the read: a refused file is not read, and the caller gets null without
    // a reason being recorded here.
    return BeginCompiling(ToUtf8(file), defined) ? Compile(ReadEffectFile(file, defined), technique)
                                                 : nullptr;
}

AFXEffect* BackEndDevice::NewFXEffect(const void* source, int size, const ShaderMacro* macros,
                                      int macroCount) {
    return NewFXEffect(source, size, KString(), macros, macroCount);
}

AFXEffect* BackEndDevice::NewFXEffect(const void* source, int size, const KString& technique,
                                      const ShaderMacro* macros, int macroCount) {
    const ShaderMacroSpan defined = SpanOf(macros, macroCount);
    // The length comes from `size`, so the buffer needs no terminating zero. A null source or a
    // negative size becomes an empty text.
    const std::span<const char> text = SpanOf(static_cast<const char*>(source), size);
    return BeginCompiling("buffer", defined)
               ? Compile(ReadEffectBuffer({text.data(), text.size()}, defined), technique)
               : nullptr;
}

AFXEffect* BackEndDevice::NewFXEffect(const ShaderSource* sources, int count, const ShaderMacro* macros,
                                      int macroCount, std::int64_t) {
    const ShaderMacroSpan defined = SpanOf(macros, macroCount);
    return BeginCompiling(NameOf(sources, count), defined)
               ? Compile(ReadEffectRecords(SpanOf(sources, count), defined), {})
               : nullptr;
}

AFXEffect* BackEndDevice::NewFXEffect(const ShaderSourceFile* files, int count, const ShaderMacro* macros,
                                      int macroCount, std::int64_t) {
    const ShaderMacroSpan defined = SpanOf(macros, macroCount);
    return BeginCompiling(NameOf(files, count), defined)
               ? Compile(ReadEffectRecords(SpanOf(files, count), defined), {})
               : nullptr;
}

AFXEffect* BackEndDevice::Compile(EffectText::ReadResult read, const KString& technique) {
    if (!read.effect) {
        return read.unreadableFile.empty() ? ReportCompileError(std::move(read.error))
                                           : ReportUnreadableFile(read.unreadableFile, std::move(read.error));
    }
    const std::vector<EffectText::Technique>& techniques = read.effect->techniques;
    // Without a name the first technique is taken. If the effect has no techniques, `begin` equals
    // `end`, so the test below refuses that case too.
    const auto chosen = technique.IsEmpty()
                            ? techniques.begin()
                            : std::ranges::find(techniques, ToUtf8(technique), &EffectText::Technique::name);
    if (chosen == techniques.end()) {
        return ReportCompileError("there is no technique " + ToUtf8(technique));
    }
    // Kept as an index because `chosen` points into the description that is moved away below. A
    // match on the third technique gives 2.
    const auto techniqueIndex = static_cast<int>(chosen - techniques.begin());

    std::string error;
    AFXEffect* effect =
        MakeEffect(std::make_shared<EffectText::EffectDescription>(std::move(*read.effect)), error);
    if (!effect) {
        return ReportCompileError(std::move(error));
    }
    effect->SetTechnique(techniqueIndex);
    return effect;
}

AFXEffect* BackEndDevice::ReportCompileError(std::string reason) {
    ObjModel::Warning(L"Failed to compile effect.", ToWide(reason).c_str());
    return RecordCompileError(std::move(reason));
}

AFXEffect* BackEndDevice::ReportUnreadableFile(const std::string& file, std::string reason) {
    ObjModel::Error(L"Cannot read the effect file:", ToWide(file).c_str());
    return RecordCompileError(std::move(reason));
}

// The lock covers both the store and `ErrorString`, so two failing threads cannot mix their texts.
// The reason goes into the member first, so that the pointer handed over does not refer to a
// string that ends with this call.
AFXEffect* BackEndDevice::RecordCompileError(std::string reason) {
    const Threads::Lock lock(mCompileErrorLock);
    mCompileError = std::move(reason);
    ErrorString(mCompileError.c_str());
    return nullptr;
}

} // namespace Vyr::Devices
