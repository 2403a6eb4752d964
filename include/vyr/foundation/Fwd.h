#pragma once

// The object library is the vocabulary of the device layer, whose code names it without qualification.

#include "vyr/objects/AutoPtr.h"
#include "vyr/objects/Formats.h"
#include "vyr/objects/Interfaces.h"
#include "vyr/objects/PrimitiveType.h"
#include "vyr/objects/Text.h"
#include "vyr/objects/UString.h"
#include "vyr/platform/Export.h"

// clang-format off
#define VYR_IMPORT_OBJECT_LIBRARY                                                                      \
    namespace Threads = Objects::Threads;                                                              \
    using enum Objects::EFormat;                                                                       \
    using Objects::AAttachable, Objects::ACategory, Objects::ADevMatrix, Objects::AFlags,              \
        Objects::ALocale, Objects::ALocaleStrategy, Objects::AMemoryMonitor,                           \
        Objects::AMemoryScheduler, Objects::APlaneSetBase, Objects::ARefCounted,                       \
        Objects::_ArrayList, Objects::ArrayOfSets, Objects::ASampleGenerator, Objects::Atomic,         \
        Objects::AUniqueName, Objects::AutoPtr, Objects::BitArray, Objects::_Box2, Objects::Box3,      \
        Objects::CallDelete, Objects::ClassFactory, Objects::CompareNoCase, Objects::ConsumeNumber,    \
        Objects::EFormat, Objects::ElementsInPrimitives, Objects::EPrimitiveType,                      \
        Objects::EqualsNoCase, Objects::ETextureAddress, Objects::ETextureFilter,                      \
        Objects::ETextureType, Objects::EVertexFormat, Objects::FirstElementOf, Objects::_FixedList,   \
        Objects::FixedText, Objects::FloatTable, Objects::GeneralText, Objects::HashCodeOf,            \
        Objects::_Hasher, Objects::_HashMap, Objects::_HashTable, Objects::HeapOperators,              \
        Objects::IBaseInterface, Objects::IClone, Objects::IDelete, Objects::IDisposeResource,         \
        Objects::IEnumerable, Objects::IFreeCrawlable, Objects::IIndexBufferBuilder,                   \
        Objects::IIterator, Objects::IMemoryAllocator, Objects::IMemoryWrapper,                        \
        Objects::InterfaceCast, Objects::Intern, Objects::InternA, Objects::IntTable,                  \
        Objects::IPlugInObject, Objects::IReadDataStream, Objects::IsPatchList, Objects::IUIName,      \
        Objects::IValueEquals, Objects::IVertexBufferBuilder, Objects::IVertexFormat,                  \
        Objects::KString, Objects::KStringA, Objects::LayoutOf, Objects::_ListBase,                    \
        Objects::ListOfFloats, Objects::ListOfInts, Objects::ListOfPUStrings, Objects::LowerCase,      \
        Objects::MAX_TEXCOORD_SETS, Objects::MemoryArrayWrapper, Objects::NoLifetime,                  \
        Objects::NUM_OF_FORMATS, Objects::NumberText, Objects::ObjModel, Objects::PageHandle,          \
        Objects::ParseNumber, Objects::PatchList, Objects::PluginHandler, Objects::Polyline,           \
        Objects::PrimitiveLayout, Objects::PrimitivesInElements, Objects::Ray,                         \
        Objects::RefCountedLifetime, Objects::ReturnPtr, Objects::SBox3, Objects::ScopedValue,         \
        Objects::ScopeExit, Objects::SharedMatrix, Objects::_Stack, Objects::StringBuilder,            \
        Objects::StringBuilderA, Objects::StringBuilderArrayToStr, Objects::TexCoordBit,               \
        Objects::ToLower, Objects::Topology, Objects::ToUtf8, Objects::ToWide,                         \
        Objects::_UnorderedList, Objects::UString, Objects::UStringA, Objects::ViewOf,                 \
        Objects::VyrAllocate, Objects::VyrAllocateArray, Objects::VyrDelete, Objects::VyrDeleter,      \
        Objects::XLine, Objects::XPlane, Objects::XPlaneSet;

namespace Vyr::Devices { VYR_IMPORT_OBJECT_LIBRARY }
namespace Vyr::Utilities { VYR_IMPORT_OBJECT_LIBRARY }
// clang-format on

#undef VYR_IMPORT_OBJECT_LIBRARY
