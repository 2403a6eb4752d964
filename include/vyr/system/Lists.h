/*
 * Derives a distinct, memberless class from `_ArrayList` per element type; unlike an alias, each
 * can be forward-declared by name.
 */
#pragma once

#include "vyr/foundation/Fwd.h"
#include "vyr/objects/KString.h"
#include "vyr/objects/List.h"

namespace Vyr::Devices {

class IntList : public _ArrayList<int> {};
class UnsignedIntList : public _ArrayList<unsigned> {};
class KStringList : public _ArrayList<KString> {};
class UStringList : public _ArrayList<UString*> {};

} // namespace Vyr::Devices
