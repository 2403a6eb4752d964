#pragma once

#include "vyr/effects/parameters/ParameterTypes.h"
#include "vyr/foundation/Object.h"
#include "vyr/objects/Attachable.h"
#include "vyr/objects/Flags.h"
#include "vyr/objects/KString.h"
#include "vyr/objects/List.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Vyr::Devices {

class Annotations;
class AParamDesc;
class ASamplerState;
class AStructWrapper;
class ATarget;
class ATextureDesc;
class AVirtualDevice;
class EffectInstance;
class EffectInstanceArray;
class ExtendedStateSetter;
class GraphicScheme;
class IBuffer;
class IRenderCamera;
class SimpleMesh;
class StateSetter;
class TextureInstance;

/// A named, typed value: a shader parameter of an effect, an input or output of a fragment, a statistic.
///
/// The value lives in a *cell*, one untyped pointer whose meaning the type and the array size fix. Every
/// setter that stores a value marks the parameter set and dirty. Accessors do not check the type unless they
/// say so. There is no lock: keep writers and readers apart.
class VYR_DEVICES_API AParameter : public ARefCounted,
                                   public AUniqueName,
                                   public AFlags,
                                   public ACategory,
                                   public IClone,
                                   public AAttachable,
                                   public NetObjectCountImpl<AParameter> {
public:
    VYR_OBJECT(AParameter, ARefCounted, L"AParameter")

    using EType = EParameterType;
    using ESubType = EParameterSubType;

    /// The bits of the flags word.
    enum EFlag : std::uint32_t {
        FlagExternalValue = 1u << 0, ///< The cell refers to an object and is no storage of its own.
        FlagPixelShader = 1u << 1,
        FlagVertexShader = 1u << 2,
        FlagGeometryShader = 1u << 3,
        FlagLight = 1u << 4,
        FlagReadOnly = 1u << 5,
        FlagSet = 1u << 6,
        FlagSelector = 1u << 7, ///< Fragments: the value chooses among shader variants.
        FlagUIDisabled = 1u << 10,
        FlagControlled = 1u << 11,
        FlagController = 1u << 12,
        FlagRequirementOnly = 1u << 13, ///< Fragments: declared in the shader, not passed to the function.
        FlagLightCount = 1u << 18,
        FlagLocaleDependent = 1u << 19,
        FlagPublic = 1u << 20,
        FlagVaryingInput = 1u << 21,
        FlagConstant = 1u << 23,
        FlagActivationGroup = 0xFu << 24, ///< Four bits that hold an `EParameterActivationGroup`.
        FlagDirty = 1u << 28,
        FlagOptimizable = 1u << 29,
        FlagNotSharable = 1u << 30,
    };

    /// @name Construction
    /// A parameter that is not public is constant. One made from a value starts set; all but the first start
    /// dirty.
    /// @{
    AParameter();
    AParameter(UString* name, EType type, int arraySize = 0, ESubType subType = ESubType::None);
    AParameter(UString* name, UString* semantic, EType type, bool isPublic, int arraySize = 0,
               ESubType subType = ESubType::None);
    /// `value` points to what a cell of `type` holds (see `BoxParameter`).
    AParameter(UString* name, EType type, const void* value, bool isPublic, bool optimizable);
    template <ParameterValue T>
    AParameter(UString* name, const T& value, bool isPublic, bool optimizable)
        : AParameter(name, ParameterTypeOf<T>, &value, isPublic, optimizable) {}
    AParameter(UString* name, const KString& text, bool isPublic);
    /// An int, a float or a choice, each with a description for the user interface.
    AParameter(UString* name, int value, int minimum, int maximum, int step, bool isPublic, bool optimizable);
    AParameter(UString* name, float value, float minimum, float maximum, float step, bool isPublic,
               bool optimizable);
    AParameter(UString* name, int defaultIndex, int optionCount, UString* const* options, bool isPublic,
               bool optimizable);
    /// Copies are deep and dirty, and take neither the attachments nor the activation context.
    AParameter(const AParameter& other);
    AParameter& operator=(const AParameter& other);
    ~AParameter() override;
    IClone* Clone() const override;
    /// @}

    /// Takes the flags and the value of a parameter of exactly this type and array size, and is dirty; else
    /// does nothing.
    virtual void Copy(const AParameter* source);
    /// Takes the value and the set bit of a parameter that is stored alike, and is dirty; else does nothing.
    virtual void CopyValue(const AParameter* source);

    /// @name Type and shape
    /// @{
    EType Type() const { return mType; }
    /// Drops the value and leaves a single, unset and dirty value of the new type.
    void Type(EType type);
    ESubType SubType() const { return mSubType; }
    /// Ignored unless this is a texture or a buffer.
    void SubType(ESubType subType);
    bool IsTextureType() const { return mType >= EType::Texture1 && mType <= EType::TextureCube; }
    bool IsBufferType() const {
        return mType == EType::Buffer ||
               (mType >= EType::RWByteAddressBuffer && mType <= EType::StructuredBuffer);
    }
    /// 0 for a single value.
    int ArraySize() const { return mArraySize; }
    /// The array size by which the cells are laid out. It is `ArraySize`, except that `Type` makes it 0 and
    /// `MaxLightCount` leaves it alone.
    int CellArraySize() const { return mCellArraySize; }
    /// Tells a light-count parameter how many lights the shader takes; read back through `ArraySize`.
    void MaxLightCount(int count);
    UString* Semantic() const { return mSemantic; }
    void Semantic(UString* semantic) { mSemantic = semantic; }
    /// The position in the effect's parameter set; -1 until the owner sets it.
    int Index() const { return mIndex; }
    void Index(int index) { mIndex = index; }
    /// @}

    /// @name Activation
    /// @{
    ParameterActivationFunction ActivationFunction() const { return mActivationFunction; }
    void ActivationFunction(ParameterActivationFunction function);
    /// Rises whenever any parameter takes another activation function or binding and whenever any parameter
    /// set gains or loses a parameter: what was resolved from sets of parameters, their functions and their
    /// bindings holds while it stands.
    static std::uint64_t ActivationChanges() { return sActivationChanges.load(std::memory_order_acquire); }
    static void NoteActivationChange() { sActivationChanges.fetch_add(1, std::memory_order_acq_rel); }
    /// Rises whenever any parameter's own value changes. An instance that leaves a value to its effect reads
    /// the effect's parameter: what was sent for it holds while this stands.
    static std::uint64_t ValueChanges() { return sValueChanges.load(std::memory_order_acquire); }
    /// The back-end's binding of this parameter; an instance parameter without one is never activated.
    void* ActivationContext() const { return mActivationContext; }
    void ActivationContext(void* context);
    EParameterActivationGroup ActivationGroup() const;
    void ActivationGroup(EParameterActivationGroup group);
    /// The load stamp of the texture that was activated last. Activation writes it, hence the const setter.
    int GetTextureActivateStamp() const { return mTextureActivateStamp; }
    void SetTextureActivateStamp(int stamp) const { mTextureActivateStamp = stamp; }
    /// The raster that was activated last, by identity only: a texture instance may be given another raster
    /// in place, which the stamp alone would not tell.
    const void* TextureActivated() const { return mTextureActivated; }
    void TextureActivated(const void* raster) const { mTextureActivated = raster; }
    /// @}

    /// @name Flags
    /// @{
    bool IsPublic() const { return TestFlag(FlagPublic); }
    void IsPublic(bool on) { SetFlags(FlagPublic, on); }
    bool IsDirty() const { return TestFlag(FlagDirty); }
    void IsDirty(bool on) { SetFlags(FlagDirty, on); }
    bool IsSet() const { return TestFlag(FlagSet); }
    void IsSet(bool on) { SetFlags(FlagSet, on); }
    void UnSet() { IsSet(false); }
    bool IsReadOnly() const { return TestFlag(FlagReadOnly); }
    void IsReadOnly(bool on) { SetFlags(FlagReadOnly, on); }
    bool IsVaryingInput() const { return TestFlag(FlagVaryingInput); }
    void IsVaryingInput(bool on) { SetFlags(FlagVaryingInput, on); }
    bool IsPixelShaderParam() const { return TestFlag(FlagPixelShader); }
    void IsPixelShaderParam(bool on) { SetFlags(FlagPixelShader, on); }
    bool IsVertexShaderParam() const { return TestFlag(FlagVertexShader); }
    void IsVertexShaderParam(bool on) { SetFlags(FlagVertexShader, on); }
    bool IsGeometryShaderParam() const { return TestFlag(FlagGeometryShader); }
    void IsGeometryShaderParam(bool on) { SetFlags(FlagGeometryShader, on); }
    bool IsLightParam() const { return TestFlag(FlagLight); }
    void IsLightParam(bool on) { SetFlags(FlagLight, on); }
    bool IsOptimizableParam() const { return TestFlag(FlagOptimizable); }
    void IsOptimizableParam(bool on) { SetFlags(FlagOptimizable, on); }
    bool IsNotSharableParam() const { return TestFlag(FlagNotSharable); }
    void IsNotSharableParam(bool on) { SetFlags(FlagNotSharable, on); }
    bool IsLocaleDependent() const { return TestFlag(FlagLocaleDependent); }
    /// Only positions (`Float3`) and matrices can depend on a locale; false for any other type.
    bool IsLocaleDependent(bool on);
    bool UIEnabled() const { return !TestFlag(FlagUIDisabled); }
    void UIEnabled(bool on) { SetFlags(FlagUIDisabled, !on); }
    bool IsControlled() const { return TestFlag(FlagControlled); }
    void IsControlled(bool on) { SetFlags(FlagControlled, on); }
    bool IsController() const { return TestFlag(FlagController); }
    void IsController(bool on) { SetFlags(FlagController, on); }
    /// The *disabled* bit, turned over by a true `controller` when this parameter is controlled.
    bool EffectiveEnable(bool controller) const { return !UIEnabled() != (IsControlled() && controller); }
    /// @}

    /// @name Descriptions and annotations
    /// The parameter owns the descriptions that it is given.
    /// @{
    AParamDesc* Desc() const { return mDesc.get(); }
    void Desc(AParamDesc* desc);
    ATextureDesc* TextureDesc() const { return mTextureDesc.get(); }
    void TextureDesc(ATextureDesc* desc);
    bool HasAnnotations() const { return mAnnotations != nullptr; }
    /// Made empty on the first call.
    Annotations& GetAnnotations();
    /// A well-known annotation fills a description (`ProcessSystemAnnotation`); any other is stored. `value`
    /// points to `count` ints or floats, or to a wide text.
    bool AddAnnotation(const char* name, EType type, const void* value, int count = 1);
    /// Makes the file that the texture description names this parameter's value; null when that fails.
    TextureInstance* LoadFileTexture(AVirtualDevice& device);
    /// The description's option at the position that the value holds; null when there is none.
    UString* SelectedOption() const;
    /// An option that the description does not list leaves the value as it is.
    void SelectedOption(UString* option);
    /// @}

    /// @name Values by C++ type
    /// The named accessors below are these four. A single value of another type than the parameter's is
    /// refused with a warning, and reads as zero.
    /// @{
    template <ParameterValue T>
    const T& Value() const {
        static const T kNone{};
        return HoldsValueOf(ParameterTypeOf<T>) ? *static_cast<const T*>(mCell) : kNone;
    }
    template <ParameterValue T>
    void Value(const T& value) {
        if (HoldsValueOf(ParameterTypeOf<T>)) {
            *static_cast<T*>(mCell) = value;
            MarkChanged();
        }
    }
    /// Null unless this is an array of T.
    template <ParameterValue T>
    const T* Array() const {
        return IsArrayOf(ParameterTypeOf<T>) ? static_cast<const T*>(mCell) : nullptr;
    }
    /// Writes the first `count` elements of an array of T that has room for them; marks only a real change.
    template <ParameterValue T>
    void Array(const T* values, int count) {
        SetArray(ParameterTypeOf<T>, values, count);
    }
    /// The cell itself.
    void* Storage() const { return mCell; }
    /// Whether the cell holds a single value stored as `type`; else warns, naming the parameter.
    bool HoldsValueOf(EType type) const { return (mCell && RealType(mType) == type) || RefuseValueOf(type); }
    /// @}

// Declares As<Name> and As<Name>Array, each as a getter and a setter.
#define VYR_VALUE_ACCESSORS(Name, T)                        \
    const T& As##Name() const { return Value<T>(); }        \
    void As##Name(const T& value) { Value(value); }         \
    const T* As##Name##Array() const { return Array<T>(); } \
    void As##Name##Array(const T* values, int count) { Array(values, count); }

// The same for a scalar and its three vectors, which can also be set by component.
#define VYR_VECTOR_ACCESSORS(Name, T)                            \
    VYR_VALUE_ACCESSORS(Name, T)                                 \
    VYR_VALUE_ACCESSORS(Name##2, vec2<T>)                        \
    VYR_VALUE_ACCESSORS(Name##3, vec3<T>)                        \
    VYR_VALUE_ACCESSORS(Name##4, vec4<T>)                        \
    void As##Name##2(T x, T y) { Value(vec2<T>(x, y)); }         \
    void As##Name##3(T x, T y, T z) { Value(vec3<T>(x, y, z)); } \
    void As##Name##4(T x, T y, T z, T w) { Value(vec4<T>(x, y, z, w)); }

    VYR_VALUE_ACCESSORS(Bool, bool)          // AsBool, AsBoolArray
    VYR_VALUE_ACCESSORS(Uint, unsigned)      // AsUint, AsUintArray
    VYR_VALUE_ACCESSORS(Matrix, mat4<float>) // AsMatrix, AsMatrixArray
    VYR_VECTOR_ACCESSORS(Int, int)           // AsInt, AsInt2, AsInt3, AsInt4, AsIntArray, AsInt2Array, ...
    VYR_VECTOR_ACCESSORS(Float, float)       // AsFloat, AsFloat2, AsFloat3, AsFloat4, AsFloatArray, ...
    VYR_VECTOR_ACCESSORS(Double, double)     // AsDouble, AsDouble2, AsDouble3, AsDouble4, AsDoubleArray, ...

#undef VYR_VECTOR_ACCESSORS
#undef VYR_VALUE_ACCESSORS

    int AsEnum() const { return Value<int>(); }
    void AsEnum(int value) { Value(value); }
    long long AsLongLong() const { return Value<long long>(); }
    void AsLongLong(long long value) { Value(value); }
    const _Box2& AsBox2() const { return Value<_Box2>(); }
    void AsBox2(const _Box2& box) { Value(box); }
    const SBox3& AsBox3() const { return Value<SBox3>(); }
    void AsBox3(const SBox3& box) { Value(box); }

    /// @name Texts and lists, which are copied
    /// @{
    KString* AsString() const { return Cell<KString>(); }
    /// A null text gives the empty string.
    void AsString(const wchar_t* text);
    void AsString(const KString* text);
    ListOfPUStrings* AsUStringArray() const { return Cell<ListOfPUStrings>(); }
    void AsUStringArray(const ListOfPUStrings* list);
    EffectInstanceArray* AsEffectInstanceArray() const { return Cell<EffectInstanceArray>(); }
    void AsEffectInstanceArray(const EffectInstanceArray* list);
    void AddEffectInstance(EffectInstance* instance);
    void InsertEffectInstance(int position, EffectInstance* instance);
    bool RemoveEffectInstanceAt(int position);
    bool RemoveEffectInstance(EffectInstance* instance);
    /// @}

    /// @name Counted objects, on which the parameter holds one reference
    /// On an array, `AsTexture` and `AsCamera` mean its first entry.
    /// @{
    TextureInstance* AsTexture() const;
    void AsTexture(TextureInstance* texture);
    /// Null, or ignored, outside the array.
    TextureInstance* AsTextureInstanceArray(int entry) const;
    void AsTextureInstanceArray(int entry, TextureInstance* texture);
    IRenderCamera* AsCamera() const;
    void AsCamera(IRenderCamera* camera);
    /// Null, or ignored, outside the array; a read-only parameter ignores the setter too.
    IRenderCamera* AsCameraArray(int entry) const;
    void AsCameraArray(int entry, IRenderCamera* camera);
    /// Null, or ignored, unless this is a sampler.
    ASamplerState* AsSampler() const { return mType == EType::Sampler ? Cell<ASamplerState>() : nullptr; }
    void AsSampler(ASamplerState* sampler);
    AStructWrapper* AsStruct() const { return Cell<AStructWrapper>(); }
    /// An owned wrapper over the data already held changes nothing, and gains no reference.
    void AsStruct(AStructWrapper* wrapper);
    IBuffer* AsBuffer() const { return Cell<IBuffer>(); }
    void AsBuffer(IBuffer* buffer) { SetObject(EType::Buffer, buffer); }
    ATarget* AsTarget() const { return Cell<ATarget>(); }
    void AsTarget(ATarget* target) { SetObject(EType::Target, target); }
    SimpleMesh* AsSimpleMesh() const { return Cell<SimpleMesh>(); }
    void AsSimpleMesh(SimpleMesh* mesh) { SetObject(EType::SimpleMesh, mesh); }
    GraphicScheme* AsLighting() const { return Cell<GraphicScheme>(); }
    void AsLighting(GraphicScheme* scheme) { SetObject(EType::Lighting, scheme); }
    EffectInstance* AsEffectInstance() const { return Cell<EffectInstance>(); }
    void AsEffectInstance(EffectInstance* instance) { SetObject(EType::EffectInstance, instance); }
    ARefCounted* AsCountedObject() const { return Cell<ARefCounted>(); }
    void AsCountedObject(ARefCounted* object) { SetObject(EType::CountedObject, object); }
    ARefCounted* AsRenderer() const { return Cell<ARefCounted>(); }
    void AsRenderer(ARefCounted* renderer) { SetObject(EType::Renderer, renderer); }
    ARefCounted* AsWorld() const { return Cell<ARefCounted>(); }
    void AsWorld(ARefCounted* world) { SetObject(EType::World, world); }
    /// @}

    /// @name Other objects
    /// @{
    /// Not held.
    void* AsObject() const { return mCell; }
    void AsObject(void* object) { SetObject(EType::Object, object); }
    /// A state setter is taken over. Copies of the value share it, and the last of them deletes it.
    StateSetter* AsStateSetter() const { return Cell<StateSetter>(); }
    void AsStateSetter(StateSetter* setter) { SetObject(EType::StateSetter, setter); }
    ExtendedStateSetter* AsExtendedStateSetter() const { return Cell<ExtendedStateSetter>(); }
    void AsExtendedStateSetter(ExtendedStateSetter* setter) { SetObject(EType::ExtendedStateSetter, setter); }
    /// @}

    /// @name The setter chosen by the pointer's type
    /// @{
    /// A count of 0 sets a single value, any other the array.
    template <ParameterValue T>
    void SetPointer(const T* values, int count) {
        constexpr EType type = ParameterTypeOf<T>;
        constexpr bool neverArray = type == EType::LongLong || type == EType::Box2 || type == EType::Box3;
        count == 0 || neverArray ? Value(*values) : Array(values, count);
    }
    void SetPointer(const wchar_t* text, int) { AsString(text); }
    void SetPointer(const KString* text, int) { AsString(text); }
    void SetPointer(const ListOfPUStrings* list, int) { AsUStringArray(list); }
    void SetPointer(TextureInstance* texture, int) { AsTexture(texture); }
    void SetPointer(IRenderCamera* camera, int) { AsCamera(camera); }
    void SetPointer(ASamplerState* sampler, int) { AsSampler(sampler); }
    void SetPointer(AStructWrapper* wrapper, int) { AsStruct(wrapper); }
    void SetPointer(ATarget* target, int) { AsTarget(target); }
    void SetPointer(GraphicScheme* scheme, int) { AsLighting(scheme); }
    void SetPointer(EffectInstance* instance, int) { AsEffectInstance(instance); }
    void SetPointer(IBuffer* buffer, int) { AsBuffer(buffer); }
    void SetPointer(SimpleMesh* mesh, int) { AsSimpleMesh(mesh); }
    void SetPointer(ARefCounted* object, int) { AsCountedObject(object); }
    void SetPointer(StateSetter* setter, int) { AsStateSetter(setter); }
    void SetPointer(ExtendedStateSetter* setter, int) { AsExtendedStateSetter(setter); }
    void SetPointer(void* object, int) { AsObject(object); }
    /// @}

    /// @name Cells
    /// @{
    /// The type that stores `type` alike.
    static constexpr EType RealType(EType type);
    /// Makes a cell from `source`, or an empty value from null. A source is what such a cell would point to,
    /// and a counted object must be passed as the class that its accessor takes. A single value overwrites
    /// `cell` unseen and answers false. An array (`arraySize` above 0) refills `cell` with `sourceCount`
    /// elements, makes it when it is null, and answers whether anything changed.
    static bool BoxParameter(EType type, void*& cell, int arraySize, const void* source, int sourceCount);
    /// Releases what a cell holds.
    static void DisposeValue(EType type, void* cell, int arraySize);
    /// @}

protected:
    /// Copies a value of this parameter's type and shape into a cell of the same.
    void CopyValue(void*& cell, const void* source) const;
    /// Whether this type's cell is storage of its own rather than a reference to an object.
    bool InternalStorage() const;
    bool IsExternalValue() const { return TestFlag(FlagExternalValue); }

private:
    friend class ParameterValues;

    /// Warns that a value stored as `type` was refused; answers false.
    [[gnu::cold]] bool RefuseValueOf(EType type) const;

    template <class T>
    T* Cell() const {
        return static_cast<T*>(mCell);
    }
    void MarkChanged() {
        SetFlags(FlagSet, true);
        NoteValueChange();
    }
    /// Marks the own value dirty and counts it, whatever the set bit says: each write of it reaches the next
    /// draw.
    void NoteValueChange() {
        SetFlags(FlagDirty, true);
        sValueChanges.fetch_add(1, std::memory_order_acq_rel);
    }
    bool HasShapeOf(const AParameter& other) const;
    bool IsArrayOf(EType element) const;
    void SetArray(EType element, const void* values, int count);
    void SetObject(EType type, const void* object);
    void CopyContents(const AParameter& other);
    /// Makes this parameter's own cell from `source`, as `BoxParameter` does. A single value of plain bytes
    /// that fits is kept inside the parameter, which saves a block for nearly every fragment input.
    void MakeCell(const void* source, int sourceCount);
    /// Releases this parameter's own cell and leaves it null.
    void DropCell();

    static std::atomic<std::uint64_t> sActivationChanges;
    static std::atomic<std::uint64_t> sValueChanges;

    void* mCell = nullptr;
    alignas(8) std::byte mCellInPlace[16];
    ParameterActivationFunction mActivationFunction = nullptr;
    void* mActivationContext = nullptr;
    EType mType = EType::Undefined;
    ESubType mSubType = ESubType::None;
    int mArraySize = 0;
    int mCellArraySize = 0;
    int mIndex = -1;
    mutable int mTextureActivateStamp = 0;
    mutable const void* mTextureActivated = nullptr;
    UString* mSemantic = nullptr;
    std::unique_ptr<AParamDesc> mDesc;
    std::unique_ptr<ATextureDesc> mTextureDesc;
    std::unique_ptr<Annotations> mAnnotations;
};

constexpr AParameter::EType AParameter::RealType(EType type) {
    switch (type) {
        case EType::Matrix: return EType::Float4x4;
        case EType::Color: return EType::Float3;
        case EType::ColorAlpha: return EType::Float4;
        case EType::Enum: return EType::Int;
        case EType::Toggle: return EType::Bool;
        case EType::FileName: return EType::String;
        default: return type;
    }
}

} // namespace Vyr::Devices
