// The flat C entry points through which a host loads a project archive, unloads it, chooses
// the language of localised strings and starts the log.
#pragma once

#include "win32/WinTypes.h"

class Project;

extern "C" {
// The project of the archive found as named, under the quick-read folder or under the data
// folder of the settings; null when none is found or another load is running. A damaged archive
// raises the archive or not-supported exception, and leaves no project behind.
Project* _AnimateLoad(const char* applicationName, const char* archiveName, int colorMode);
void _AnimateUnload(Project* project);
// The language from the first letter of code: F, G, I, S, P, D, X (-1); anything else English.
void _AnimateSetLanguage(const char* code);
void _AnimateEnableLogging(HMODULE module);
// Seeds the engine's random generator from the millisecond clock.
void _AnimateSrand();
HPALETTE _AnimateGetHPal(Project* project);
}
