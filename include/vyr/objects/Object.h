#pragma once

// What a shared class needs: the counted base, its smart pointer, an identity and a live-object counter.

#include "vyr/objects/AutoPtr.h"
#include "vyr/objects/ObjectCount.h"
#include "vyr/objects/RefCounted.h"
#include "vyr/objects/UString.h"

// clang-format off
/// Gives a class its interface identifier, which is also its class name. Other identifiers go on to `Base`.
#define VYR_INTERFACE(Class, Base, Identifier)                                                         \
    static ::Vyr::Objects::UString* InterfaceID() { return VYR_NAME(Identifier); }                     \
    void* GetInterface(::Vyr::Objects::UString* id) override {                                         \
        return id == InterfaceID() ? static_cast<Class*>(this) : Base::GetInterface(id);               \
    }                                                                                                  \
    ::Vyr::Objects::UString* ClassName() const override { return InterfaceID(); }

/// The identity and the counter of a class that derives from `Base` and from `NetObjectCountImpl<Class>`.
#define VYR_OBJECT(Class, Base, Identifier)                                                            \
    VYR_INTERFACE(Class, Base, Identifier)                                                             \
    VYR_COUNTED_OBJECT(Class)
// clang-format on
