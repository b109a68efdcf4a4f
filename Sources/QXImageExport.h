// Marks the functions the image library exports; everything else it holds stays its own.
#pragma once

#define QXIMAGE_EXPORT __attribute__((visibility("default")))
