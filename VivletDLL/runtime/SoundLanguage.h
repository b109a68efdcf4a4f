// The sound library's language letter, by which wave collections pick language-specific entries.
#pragma once

// Takes the low byte of letter ('E', 'F', 'G', 'I', 'S', 'P' or 'D') as the current sound language
// and returns it.
extern "C" int SoundSetLanguage(int letter);
// The current sound language letter; 0 until one is set.
char SoundGetLanguage();
