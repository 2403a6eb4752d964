/*
 * Lets headers mention the library's types by pointer, reference or template argument without
 * including their definitions, which keeps include cycles apart. It is also where the string
 * aliases and the containers' default template arguments are set. Code that creates an object,
 * calls its members or derives from it still needs the header that defines the type.
 */
#pragma once

// Forward declarations of the object library.

#include "vyr/objects/Export.h"

#include <cstddef>
#include <cstdint>

namespace Vyr {

template <class T>
struct vec2;
template <class T>
struct vec3;
template <class T>
struct vec4;
template <class T>
struct mat2;
template <class T>
struct mat3;
template <class T>
struct mat4;

} // namespace Vyr

namespace Vyr::Objects {

namespace Threads {}

// An enumeration can be declared ahead only with its underlying type, which must match the
// definition exactly. It is then a complete type, usable by value, though its enumerators stay
// unknown.
enum EFormat : int;
enum class EPrimitiveType : int;
enum class ETextureAddress : int;
enum class ETextureFilter : int;
enum class ETextureType : int;
enum class EVertexFormat : std::uint32_t;

template <class Char>
class BasicUString;
template <class Char>
class BasicKString;
template <class Char>
class BasicStringBuilder;
using UString = BasicUString<wchar_t>;
using UStringA = BasicUString<char>;
using KString = BasicKString<wchar_t>;
using KStringA = BasicKString<char>;
using StringBuilder = BasicStringBuilder<wchar_t>;
using StringBuilderA = BasicStringBuilder<char>;
class StringBuilderArrayToStr;

class AAttachable;
class ACategory;
class AFlags;
class AMemoryMonitor;
class AMemoryScheduler;
class ARefCounted;
class AUniqueName;
class ClassFactory;
class HeapOperators;
class IBaseInterface;
class IClone;
class IDelete;
class IDisposeResource;
class IEnumerable;
class IFixedBlockAllocator;
class IFixedBlockAllocatorCreator;
class IFreeCrawlable;
class IIndexBufferBuilder;
class IIterator;
class IMemoryAllocator;
class IPlugInObject;
class IReadDataStream;
class IUIName;
class IVertexBufferBuilder;
class IVertexFormat;
class IWorld;
class ObjModel;
class PageHandle;
class PluginHandler;
template <class T>
class IMemoryWrapper;
template <class T, class Element>
class MemoryArrayWrapper;
template <class T>
class IValueEquals;
template <class T>
class ScopedValue;
template <class Action>
class ScopeExit;

// Lifetime policies for the containers. A counted list calls Acquire and Release of
// RefCountedLifetime as pointers enter and leave its slots.
struct NoLifetime;
struct RefCountedLifetime;
// A default argument may appear once per template, so the definitions in List.h leave it out.
template <class T, class Lifetime = NoLifetime>
class _ListBase;
template <class T, class Lifetime = NoLifetime>
class _ArrayList;
template <class T, class Lifetime = NoLifetime>
class _UnorderedList;
template <class T, class Lifetime = NoLifetime>
class _FixedList;
// Counts references by default, unlike the lists above, which need RefCountedLifetime spelled out.
template <class T, class Lifetime = RefCountedLifetime>
class _Stack;
template <class Key>
struct _Hasher;
template <class Entry, class Key, class Hasher>
class _HashTable;
// The value comes before the key: _HashMap<int, UString*> maps names to numbers and hashes them
// with _Hasher<UString*>.
template <class Value, class Key, class Hasher = _Hasher<Key>>
class _HashMap;
using ListOfInts = _ArrayList<int>;
using ListOfPUStrings = _ArrayList<UString*>;

class ArrayOfSets;
class BitArray;
class FloatTable;
class IntTable;
class ListOfFloats;

class ADevMatrix;
class ALocale;
class ALocaleStrategy;
class APlaneSetBase;
class ASampleGenerator;
class Box3;
class SBox3;
class SharedMatrix;
class _Box2;
template <class T>
class Polyline;
template <class T>
class Ray;
template <class T>
class XLine;
template <class T>
class XPlane;
template <class T>
class XPlaneSet;

} // namespace Vyr::Objects
