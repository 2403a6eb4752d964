#pragma once

#include "vyr/effects/parameters/ParameterTypes.h"
#include "vyr/objects/List.h"

#include <cstddef>
#include <utility>

namespace Vyr::Devices {

class AStructWrapper;

/// How the value cells of one parameter type are filled and emptied. A null function means that the type
/// has no such form.
struct CellRules {
    /// Gives a cell, which may be null, the source's value; a null source stands for the empty value.
    void (*assign)(void*& cell, const void* source) = nullptr;
    /// The same for an array of `size` elements, of which the source has `count`; true when it changed.
    bool (*assignArray)(void*& cell, int size, const void* source, int count) = nullptr;
    /// Both are given cells that are not null. Without the second, the first serves arrays too.
    void (*dispose)(void* cell) = nullptr;
    void (*disposeArray)(void* cell) = nullptr;
    /// The size of one element, for the types that are plain bytes; else 0.
    std::size_t elementSize = 0;
    bool internalStorage = false;
};

/// All functions are null for a value that names no type.
const CellRules& RulesOf(EParameterType type);

/// The rules of the types whose classes belong to areas above this one.
const CellRules& CameraCellRules();
const CellRules& LightingCellRules();
const CellRules& SimpleMeshCellRules();

/// A zeroed cell for plain bytes; null when memory is short.
void* NewBlock(std::size_t size);

/// Copies `count` elements into a block of `size`, made when the cell is null. False when they do not fit or
/// are there already, so that setting an unchanged array never has it uploaded again.
bool CopyIntoArray(void*& cell, int size, const void* source, int count, std::size_t elementSize);

/// Whether a parameter of `type` takes a single value, or an array, of the C++ type stored as `valueType`.
bool AcceptsValue(EParameterType type, EParameterType valueType);
bool AcceptsArray(EParameterType type, EParameterType valueType);

/// Whether a setter may skip `wrapper` because it stands for the data that `held` already stands for.
bool IsSameStruct(const AStructWrapper* held, const AStructWrapper* wrapper);

/// Cells that hold one reference on a T. The cast to T comes before the count: not every such class has
/// `ARefCounted` as its first base.
template <class T>
struct CountedCell {
    static void Assign(void*& cell, const void* source) {
        T* const held = static_cast<T*>(cell);
        cell = const_cast<void*>(source);
        if (cell) {
            static_cast<T*>(cell)->AddRef();
        }
        if (held) {
            held->ReleaseRef();
        }
    }

    static void Dispose(void* cell) { static_cast<T*>(cell)->ReleaseRef(); }

    static constexpr CellRules kRules{.assign = Assign, .dispose = Dispose};
};

/// The same for the types whose arrays are a `List` of T.
template <class T, class List>
struct CountedListCell {
    static T* Entry(const void* cell, int entry) {
        const auto* list = static_cast<const List*>(cell);
        return list && entry >= 0 && entry < list->Count() ? (*list)[entry] : nullptr;
    }

    /// False outside the list.
    static bool SetEntry(void* cell, int entry, T* object) {
        auto* list = static_cast<List*>(cell);
        if (!list || entry < 0 || entry >= list->Count()) {
            return false;
        }
        list->SetAt(entry, object);
        return true;
    }

    static bool AssignArray(void*& cell, int size, const void* source, int) {
        auto* list = new List;
        if (!list) {
            return false;
        }
        list->SetCapacity(size);
        for (int entry = 0; entry < size; ++entry) {
            list->Add(Entry(source, entry));
        }
        // The old list goes last: it may be the source.
        DisposeArray(std::exchange(cell, list));
        return true;
    }

    static void DisposeArray(void* cell) { delete static_cast<List*>(cell); }

    static constexpr CellRules kRules{.assign = CountedCell<T>::Assign,
                                      .assignArray = AssignArray,
                                      .dispose = CountedCell<T>::Dispose,
                                      .disposeArray = DisposeArray};
};

} // namespace Vyr::Devices
