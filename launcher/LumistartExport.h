// Marks what libLumistart.so exports; everything else it holds stays its own.
#pragma once

#define LUMISTART_EXPORT __attribute__((visibility("default")))
