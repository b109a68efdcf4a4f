// Marks what libPinakor.so exports; everything else it holds stays its own.
#pragma once

#define PINAKOR_EXPORT __attribute__((visibility("default")))
