#pragma once

// What a plug-in exports. Including this header gives its two definitions the right linkage.

extern "C" {

/// Registers the plug-in's prototypes with the class factory.
__attribute__((visibility("default"))) void VyrInitialize();

/// Takes them out again, before the object library is released. It runs once for each time that the plug-in
/// was attached, so it must bear being called again.
__attribute__((visibility("default"))) void VyrShutdown();
}
