// The single-pass compiler's object: its generator and stage records, the per-type accessors, the switches
// and the two ways out of it, a file and the device's effect.

#include "vyr/fragments/compiler/FragmentCompiler.h"

#include "fragments/compiler/CompilerShared.h"
#include "vyr/buffers/VertexFormat.h"
#include "vyr/effects/ShaderMacros.h"
#include "vyr/fragments/compiler/ShaderStage.h"
#include "vyr/fragments/compiler/ShaderStageCompiler.h"
#include "vyr/fragments/compiler/SourceGenerator.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/Text.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/FileHandler.h"
#include "vyr/system/Sys.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/EffectCache.h"

#include <string>
#include <string_view>

namespace Vyr::Devices {

namespace {

// Keeps the state of one compile: a source generator chosen by the device's class and a record for
// each of six stages, holding its source pieces, parameters and errors. Callers name a stage by
// type and DescOf finds its record; the text, list and parameter accessors report a type without
// one and return a spare member. The clipping switch and the error folder sit in settings shared
// by the process, not in the object. After the stages are compiled, ToEffect and ToFile have
// FxFullSource join their texts, and ToEffect returns null if a stage holds an error.
CompilerShared::Settings& Process() {
    return CompilerShared::SettingsOf<FragmentCompiler>();
}

void Empty(StringBuilderA& text) {
    text.Clear();
}

void ReportBadShaderType() {
    ObjModel::Error(L"bad shader type");
}

/// The record's `field`, or `invalid` after the error for a type that has no record.
template <class T>
T& FieldOr(SShaderDesc* desc, T SShaderDesc::*field, T& invalid) {
    if (desc) {
        return desc->*field;
    }
    // A reference must be returned even here, so the caller gets a spare object that belongs to no
    // stage. Accessors of the same field type share it, so what one bad call writes a later one
    // can read.
    ReportBadShaderType();
    return invalid;
}

} // namespace

// Picks the generator first, because the profile lookup further down asks it for its language and
// version.
FragmentCompiler::FragmentCompiler(AVirtualDevice& device) : mDevice(&device) {
    UString* deviceClass = device.ClassName();
    // Class names are interned, so comparing the pointers is enough to compare the names.
    if (deviceClass == VYR_NAME(L"VirtualDeviceGLCore")) {
        mGenerator = new GLSLSourceGenerator;
        mGenerator->Language(VYR_NAME(L"GLSL"));
        mGenerator->LanguageVersion(3.0f);
    } else {
        mGenerator = new BaseSourceGenerator;
        // Direct3D 11 compiles at 10.0 too; the technique keyword follows from tessellation.
        if (deviceClass == VYR_NAME(L"VirtualDeviceDx10") || deviceClass == VYR_NAME(L"VirtualDeviceDx11")) {
            mGenerator->LanguageVersion(10.0f);
        }
    }
    mGenerator->AddRef();

    struct StageRow {
        SShaderDesc* desc;
        const char* inputStruct;
    };
    // The patch-constant record has no row: no profile is looked up for it here, and its structure
    // name comes from the hull's row.
    const StageRow rows[] = {{&mVertexDesc, "vertexInS"},
                             {&mGeometryDesc, "geometryInS"},
                             {&mPixelDesc, "fragInS"},
                             {&mHullDesc, "vertOutS"},
                             {&mDomainDesc, "hullConstantsOutS"}};
    const ADeviceCaps* caps = device.Caps();
    for (const StageRow& row : rows) {
        // Without caps the targets stay as they were, while the input structure names are still
        // set.
        if (caps) {
            row.desc->target = InternA(ToUtf8(
                caps->ShaderProfile(mGenerator->Language(), mGenerator->LanguageVersion(), row.desc->type)
                    .View()));
        }
        row.desc->inputStructName = InternA(row.inputStruct);
        if (row.desc == &mHullDesc) {
            mHullConstantDesc.inputStructName = row.desc->inputStructName;
        }
    }
    NamedUsageFragName(0, 0);
    // Held until the destructor, because methods such as ToEffect use the device long after
    // construction.
    mDevice->AddRef();
}

FragmentCompiler::~FragmentCompiler() {
    mGenerator->ReleaseRef();
    mGenerator = nullptr;
    mDevice->ReleaseRef();
}

UString* FragmentCompiler::NamedUsageFragName(int row, int column) {
    // The same interned names as the stage compiler's table.
    return AShaderStage::NamedUsageFragName(row, column);
}

// Forwards to the const overload so that the mapping from type to record exists once. Casting
// const away is sound because this object is not const and the record is its own member.
SShaderDesc* FragmentCompiler::DescOf(EShaderType type) {
    return const_cast<SShaderDesc*>(static_cast<const FragmentCompiler*>(this)->DescOf(type));
}

// Null means that the type has no record of its own. Accessors that also take kAllTypes test for
// it after getting null, and treat what is left as a bad type.
const SShaderDesc* FragmentCompiler::DescOf(EShaderType type) const {
    switch (type) {
        case EShaderType::Vertex: return &mVertexDesc;
        case EShaderType::Geometry: return &mGeometryDesc;
        case EShaderType::Pixel: return &mPixelDesc;
        case EShaderType::Hull: return &mHullDesc;
        case EShaderType::Domain: return &mDomainDesc;
        case EShaderType::HullConstant: return &mHullConstantDesc;
        default: return nullptr;
    }
}

void FragmentCompiler::BadShaderType() const {
    ReportBadShaderType();
}

// For kAllTypes the joined text is returned as it stands, whereas Errors rebuilds its joined text
// on each such call.
StringBuilderA& FragmentCompiler::FullSource(EShaderType type) {
    if (SShaderDesc* desc = DescOf(type)) {
        return desc->fullSource;
    }
    if (type == kAllTypes) {
        return mCombinedSource;
    }
    BadShaderType();
    return mInvalidText;
}

StringBuilderA& FragmentCompiler::BodySource(EShaderType type) {
    return FieldOr(DescOf(type), &SShaderDesc::bodySource, mInvalidText);
}

UStringAList& FragmentCompiler::Subroutines(EShaderType type) {
    return FieldOr(DescOf(type), &SShaderDesc::subroutines, mInvalidList);
}

UStringAList& FragmentCompiler::Declarations(EShaderType type) {
    return FieldOr(DescOf(type), &SShaderDesc::declarations, mInvalidList);
}

AParameterSet& FragmentCompiler::Constants(EShaderType type) {
    return FieldOr(DescOf(type), &SShaderDesc::constants, mInvalidParameters);
}

AParameterSet& FragmentCompiler::Globals(EShaderType type) {
    return FieldOr(DescOf(type), &SShaderDesc::globals, mInvalidParameters);
}

AParameterSet& FragmentCompiler::Inputs(EShaderType type) {
    return FieldOr(DescOf(type), &SShaderDesc::inputs, mInvalidParameters);
}

void FragmentCompiler::JoinErrors() {
    // Emptied first, since this runs on each request for all errors and would otherwise repeat the
    // earlier text. The stages then follow in pipeline order.
    Empty(mCombinedErrors);
    for (const SShaderDesc* desc :
         {&mVertexDesc, &mHullDesc, &mHullConstantDesc, &mDomainDesc, &mGeometryDesc, &mPixelDesc}) {
        mCombinedErrors += desc->errors.View();
    }
}

// With kAllTypes the result is a snapshot: an error added later shows up there after the next
// joining call, which rewrites the same buffer.
StringBuilderA& FragmentCompiler::Errors(EShaderType type) {
    if (SShaderDesc* desc = DescOf(type)) {
        return desc->errors;
    }
    if (type == kAllTypes) {
        JoinErrors();
        return mCombinedErrors;
    }
    BadShaderType();
    return mInvalidText;
}

void FragmentCompiler::AddError(EShaderType type, const char* text) {
    SShaderDesc* desc = DescOf(type);
    // The type is checked before the text, so a bad type is reported even when the text is null.
    // Null text for a good type adds nothing.
    if (!desc) {
        BadShaderType();
        return;
    }
    if (text) {
        desc->errors += text;
    }
}

void FragmentCompiler::ClearErrors(EShaderType type) {
    if (SShaderDesc* desc = DescOf(type)) {
        Empty(desc->errors);
        return;
    }
    if (type != kAllTypes) {
        BadShaderType();
        return;
    }
    for (SShaderDesc* desc :
         {&mVertexDesc, &mHullDesc, &mHullConstantDesc, &mDomainDesc, &mGeometryDesc, &mPixelDesc}) {
        Empty(desc->errors);
    }
    // The joined text goes too, so a reference obtained earlier from Errors does not keep showing
    // old errors.
    Empty(mCombinedErrors);
}

void FragmentCompiler::ClearFullSource(EShaderType) {
    Empty(mCombinedSource);
}

// A type without a record is ignored without an error, unlike in AddError. The root matters beyond
// the stage itself: FxFullSource treats a stage as present when its root is set.
void FragmentCompiler::ShaderRoot(EShaderType type, OutParameter* root) {
    if (SShaderDesc* desc = DescOf(type)) {
        desc->SetRoot(root);
    }
}

OutParameter* FragmentCompiler::ShaderRoot(EShaderType type) const {
    const SShaderDesc* desc = DescOf(type);
    return desc ? desc->Root() : nullptr;
}

// Replaces the profile that the constructor took from the device caps.
void FragmentCompiler::CompileTarget(EShaderType type, UStringA* target) {
    if (SShaderDesc* desc = DescOf(type)) {
        desc->target = target;
    }
}

UStringA* FragmentCompiler::CompileTarget(EShaderType type) const {
    const SShaderDesc* desc = DescOf(type);
    return desc ? desc->target : nullptr;
}

UStringA* FragmentCompiler::ShaderName(EShaderType type) const {
    const SShaderDesc* desc = DescOf(type);
    return desc ? desc->name : nullptr;
}

void FragmentCompiler::setInstancedPositionGenerator(AFragment* fragment) {
    CompilerShared::KeepGenerator(mInstancedPositionGenerator, fragment);
}

void FragmentCompiler::setInstancedNormalGenerator(AFragment* fragment) {
    CompilerShared::KeepGenerator(mInstancedNormalGenerator, fragment);
}

void FragmentCompiler::setInstancedVectorGenerator(AFragment* fragment) {
    CompilerShared::KeepGenerator(mInstancedVectorGenerator, fragment);
}

KString FragmentCompiler::ErrorOutputDirectory() {
    return Process().errorFolder;
}

// Changes the folder for all compilers in the process, not for one object.
void FragmentCompiler::ErrorOutputDirectory(const KString& folder) {
    CompilerShared::ChooseErrorFolder(Process().errorFolder, folder);
}

bool FragmentCompiler::IncludePlaneClipping() {
    return Process().planeClipping;
}

void FragmentCompiler::IncludePlaneClipping(bool on) {
    Process().planeClipping = on;
}

bool FragmentCompiler::DeviceSupportsHardwareClippingPlanes() const {
    const ADeviceCaps* caps = mDevice->Caps();
    return caps && caps->MaxClipPlanes(false) > 0;
}

// HLSL 10.0 passes and 9.0 does not, while GLSL passes at any version.
bool FragmentCompiler::LanguageSupportsClipping(UString* language, float version) const {
    return (language == VYR_NAME(L"HLSL") && version > 9.5f) || language == VYR_NAME(L"GLSL");
}

// Errors are joined and tested before any text is built, so a failed stage gives null and the
// device is not asked for an effect. FxFullSource then refills mEffectText, which is what gets
// passed on, so its return value is not needed.
IRenderEffect* FragmentCompiler::ToEffect(const ShaderMacro* macros, unsigned macroCount) {
    JoinErrors();
    if (mCombinedErrors.Length() > 0) {
        return nullptr;
    }
    FxFullSource();
    return CompilerShared::AcquireEffect(*mDevice, mEffectText, macros, macroCount, ErrorOutputDirectory(),
                                         ShaderName(EShaderType::Pixel),
                                         CompilerShared::DumpExtension(mDevice->ClassName(), true));
}

// Errors are not looked at here, so the text of a failed compile can be written as well.
bool FragmentCompiler::ToFile(const KString* folder, const KString* fileName) {
    FxFullSource();
    const std::optional<KString> path =
        CompilerShared::EffectFilePath(folder, fileName, ShaderName(EShaderType::Pixel), mGenerator);
    // No path, an empty path and a failed write all give false; the first two stop before anything
    // is written.
    return path && !path->IsEmpty() && CompilerShared::WriteText(*path, mEffectText);
}

} // namespace Vyr::Devices
