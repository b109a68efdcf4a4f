// The engine's one random generator, with the C library's range 0..32767 that random values and
// scripts assume. Tests seed it to make the numbers repeatable.
#pragma once

constexpr int kEngineRandMax = 32767;

void EngineSrand(unsigned int seed);
// The next number, 0..kEngineRandMax.
int EngineRand();
