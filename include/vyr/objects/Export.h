#pragma once

/// Marks what the object library exports; everything else in it is hidden.
#define VYR_OBJECTS_API __attribute__((visibility("default")))

/// Marks an entry point of a plug-in module.
#define VYR_PLUGIN_API extern "C" __attribute__((visibility("default")))
