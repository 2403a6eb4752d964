#include "effects/parameters/CellRules.h"

#include "vyr/buffers/Buffer.h"
#include "vyr/effects/EffectInstance.h"
#include "vyr/effects/parameters/StructWrapper.h"
#include "vyr/states/DeviceState.h"
#include "vyr/states/StateSetter.h"
#include "vyr/textures/Target.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

namespace Vyr::Devices {
namespace {

using EType = EParameterType;

void DeleteBlock(void* cell) {
    delete[] static_cast<std::byte*>(cell);
}

/// Cells that are the bytes of a T.
template <class T>
struct BlockCell {
    static_assert(std::is_trivially_copyable_v<T>);
    // A parameter keeps a value of up to 16 bytes in place, aligned for 8.
    static_assert(sizeof(T) > 16 || alignof(T) <= 8);

    static void Assign(void*& cell, const void* source) {
        static const T empty{};
        if (cell || (cell = NewBlock(sizeof(T)))) {
            std::memmove(cell, source ? source : &empty, sizeof(T));
        }
    }

    static bool AssignArray(void*& cell, int size, const void* source, int count) {
        return CopyIntoArray(cell, size, source, count, sizeof(T));
    }

    static constexpr CellRules kSingleRules{
        .assign = Assign, .dispose = DeleteBlock, .elementSize = sizeof(T), .internalStorage = true};
    static constexpr CellRules kRules{.assign = Assign,
                                      .assignArray = AssignArray,
                                      .dispose = DeleteBlock,
                                      .elementSize = sizeof(T),
                                      .internalStorage = true};
};

/// Cells that own a copy of a T. The empty value is an empty T, or no T at all.
template <class T, bool EmptyIsNull>
struct OwnedCell {
    static void Assign(void*& cell, const void* source) {
        auto* const held = static_cast<T*>(cell);
        const auto* const value = static_cast<const T*>(source);
        if (!value && EmptyIsNull) {
            Dispose(std::exchange(cell, nullptr));
        } else if (!held) {
            // A type without an operator new of its own takes the nothrow form, which clang too checks for
            // null.
            if constexpr (requires { T::operator new(sizeof(T)); }) {
                cell = value ? new T(*value) : new T;
            } else {
                cell = value ? new (std::nothrow) T(*value) : new (std::nothrow) T;
            }
        } else if (held != value) {
            *held = value ? *value : T();
        }
    }

    static void Dispose(void* cell) { delete static_cast<T*>(cell); }

    static constexpr CellRules kRules{.assign = Assign, .dispose = Dispose, .internalStorage = true};
};

/// State setters have no reference count, yet a copied value is the same setter. This counts the cells that
/// hold each, so that the last of them deletes it.
class StateSetterHolders {
public:
    static StateSetterHolders& Instance() {
        static auto* const holders =
            new (std::nothrow) StateSetterHolders; // Never destroyed: static parameters may outlive it.
        return *holders;
    }

    void Add(const StateSetter* setter) {
        const std::lock_guard lock(mMutex);
        ++mCounts[setter];
    }

    /// True when that was the last holder.
    bool Remove(const StateSetter* setter) {
        const std::lock_guard lock(mMutex);
        const bool last = --mCounts[setter] <= 0;
        if (last) {
            mCounts.erase(setter);
        }
        return last;
    }

private:
    std::mutex mMutex;
    std::unordered_map<const StateSetter*, int> mCounts;
};

template <class T>
struct StateSetterCell {
    static void Assign(void*& cell, const void* source) {
        if (source) {
            StateSetterHolders::Instance().Add(static_cast<const T*>(source));
        }
        if (void* held = std::exchange(cell, const_cast<void*>(source))) {
            Dispose(held);
        }
    }

    static void Dispose(void* cell) {
        if (StateSetterHolders::Instance().Remove(static_cast<T*>(cell))) {
            delete static_cast<T*>(cell);
        }
    }

    static constexpr CellRules kRules{.assign = Assign, .dispose = Dispose};
};

constexpr CellRules kUnknownRules;
constexpr CellRules kRetiredRules{.internalStorage = true};
constexpr CellRules kUndefinedRules{.assign = [](void*& cell, const void*) { cell = nullptr; }};

constexpr CellRules kBorrowedRules{
    .assign = [](void*& cell, const void* source) { cell = const_cast<void*>(source); },
    .dispose = [](void*) {},
};

constexpr CellRules kStreamRules{.assignArray = [](void*& cell, int, const void*, int) {
    cell = nullptr;
    return false;
}};

// An array of structures is still one wrapper, which carries the count.
constexpr CellRules kStructRules{
    .assign = CountedCell<AStructWrapper>::Assign,
    .assignArray =
        [](void*& cell, int, const void* source, int) {
            CountedCell<AStructWrapper>::Assign(cell, source);
            return true;
        },
    .dispose = CountedCell<AStructWrapper>::Dispose,
};

} // namespace

const CellRules& RulesOf(EType type) {
    switch (type) {
        case EType::Undefined: return kUndefinedRules;
        case EType::Struct: return kStructRules;
        case EType::Bool: return BlockCell<bool>::kRules;
        case EType::Toggle: return BlockCell<bool>::kSingleRules;
        case EType::Int: return BlockCell<int>::kRules;
        case EType::Enum: return BlockCell<int>::kSingleRules;
        case EType::Int2: return BlockCell<vec2<int>>::kRules;
        case EType::Int3: return BlockCell<vec3<int>>::kRules;
        case EType::Int4: return BlockCell<vec4<int>>::kRules;
        case EType::Uint: return BlockCell<unsigned>::kRules;
        case EType::LongLong: return BlockCell<long long>::kSingleRules;
        case EType::Float: return BlockCell<float>::kRules;
        case EType::Float2: return BlockCell<vec2<float>>::kRules;
        case EType::Float3: return BlockCell<vec3<float>>::kRules;
        case EType::Color: return BlockCell<vec3<float>>::kSingleRules;
        case EType::Float4:
        case EType::ColorAlpha: return BlockCell<vec4<float>>::kRules;
        case EType::Float4x4:
        case EType::Matrix: return BlockCell<mat4<float>>::kRules;
        case EType::Double: return BlockCell<double>::kRules;
        case EType::Double2: return BlockCell<vec2<double>>::kRules;
        case EType::Double3: return BlockCell<vec3<double>>::kRules;
        case EType::Double4: return BlockCell<vec4<double>>::kRules;
        case EType::Box2: return BlockCell<_Box2>::kSingleRules;
        case EType::Box3: return BlockCell<SBox3>::kSingleRules;
        case EType::String:
        case EType::FileName: return OwnedCell<KString, true>::kRules;
        case EType::StringArray: return OwnedCell<ListOfPUStrings, false>::kRules;
        case EType::EffectInstanceArray: return OwnedCell<EffectInstanceArray, false>::kRules;
        case EType::Texture1:
        case EType::Texture2:
        case EType::Texture3:
        case EType::TextureCube: return CountedListCell<TextureInstance, TextureInstanceArray>::kRules;
        case EType::Sampler: return CountedCell<ASamplerState>::kRules;
        case EType::Target: return CountedCell<ATarget>::kRules;
        case EType::EffectInstance: return CountedCell<EffectInstance>::kRules;
        case EType::Buffer:
        case EType::RWByteAddressBuffer:
        case EType::RWStructuredBuffer:
        case EType::StructuredBuffer: return CountedCell<IBuffer>::kRules;
        case EType::CountedObject:
        case EType::World:
        case EType::Renderer: return CountedCell<ARefCounted>::kRules;
        case EType::Camera: return CameraCellRules();
        case EType::Lighting: return LightingCellRules();
        case EType::SimpleMesh: return SimpleMeshCellRules();
        case EType::Object: return kBorrowedRules;
        case EType::StateSetter: return StateSetterCell<StateSetter>::kRules;
        case EType::ExtendedStateSetter: return StateSetterCell<ExtendedStateSetter>::kRules;
        case EType::PointStream:
        case EType::LineStream:
        case EType::TriStream: return kStreamRules;
        case EType::Retired: return kRetiredRules;
    }
    return kUnknownRules;
}

void* NewBlock(std::size_t size) {
    return new (std::nothrow) std::byte[size]();
}

bool CopyIntoArray(void*& cell, int size, const void* source, int count, std::size_t elementSize) {
    if (count < 0 || count > size) {
        return false;
    }
    const std::size_t bytes = count * elementSize;
    if (cell && source && std::memcmp(cell, source, bytes) == 0) {
        return false;
    }
    if (!cell && !(cell = NewBlock(size * elementSize))) {
        return false;
    }
    if (source) {
        std::memmove(cell, source, bytes);
    }
    return true;
}

bool AcceptsValue(EType type, EType valueType) {
    return AParameter::RealType(type) == valueType && type != EType::Enum && type != EType::Toggle;
}

bool AcceptsArray(EType type, EType valueType) {
    return AParameter::RealType(type) == valueType && type != EType::Enum && type != EType::Color;
}

bool IsSameStruct(const AStructWrapper* held, const AStructWrapper* wrapper) {
    return held && wrapper && wrapper->Owned() && held->ValueEquals(wrapper);
}

} // namespace Vyr::Devices
