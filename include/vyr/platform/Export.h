#pragma once

/// Marks what the device library exports; everything else in it is hidden.
#define VYR_DEVICES_API __attribute__((visibility("default")))
