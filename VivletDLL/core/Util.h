// Small C-string, sleep and name helpers shared by the engine.
#pragma once

// Sleeps the calling thread; while it sleeps it counts as one of the process's sleeping threads.
void utilSleep(unsigned long milliseconds);
int utilGetSleepingThreads();

// Stores a new heap copy of text (empty for null) in *variable, deleting the old one unless
// keepOld; returns the copy. Strings it stores are freed with delete[].
char* utilSetString(char** variable, const char* text, bool keepOld);
char* utilReplaceChars(char* s, const char* set, char c);
unsigned char* utilReplaceRange(unsigned char* s, unsigned char low, unsigned char high, char c);
// In place: a relative lower-case path of letters, digits, '-', '.' and backslashes, with no "..".
char* utilMakeFileName(char* s);
// As utilMakeFileName, without folder separators.
char* utilMakeFlatFileName(char* s);
unsigned char* utilToSlashes(unsigned char* s);
char* utilTrim(char* s, char c);
char* utilTrimLeft(char* s, char c);
char* utilTrimRight(char* s, char c);
// Compares ignoring case and the accents of Latin letters (Windows-1252).
int utilStrICmp(const char* a, const char* b);
