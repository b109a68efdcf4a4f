// The flat C entry points through which a host loads a project archive, unloads it, chooses
// the language of localised strings and starts the log.
#pragma once

#include "win32/WinTypes.h"

class ActiveObject;
class AniWindow;
class Font;
class Page;
class Picture;
class PDibPicture;
class Project;
class TextObject;
struct BITMAPINFOHEADER;

extern "C" {
// The project of the archive found as named, under the quick-read folder or under the data
// folder of the settings; null when none is found or another load is running. A damaged archive
// raises the archive or not-supported exception, and leaves no project behind.
Project* _AnimateLoad(const char* applicationName, const char* archiveName, int colorMode);
void _AnimateUnload(Project* project);
// Runs the presentation from the first page (null: the archive's) until it ends; -1 for a null
// project.
int _AnimateRun(Project* project, AniWindow* window, const char* firstPage, const char* parameter);

// Sprites on a page's screen, showing a named picture (or frame controller) or a given picture.
ActiveObject* _AnimateCreateActiveObject(Project* project, Page* page, int x, int y, const char* name, int zOrder);
ActiveObject* _AnimateCreateActiveObjectFromPicture(Page* page, int x, int y, Picture* picture, int zOrder);
PDibPicture* _AnimateCreatePDibPicture(const BITMAPINFOHEADER* header, void* mask, int flag);
void _AnimateKillActObj(ActiveObject* object);
void _AnimateMoveObject(ActiveObject* object, int x, int y, int zOrder);
void _AnimateObjectSetPicture(Project* project, ActiveObject* object, const char* name);
ActiveObject* _AnimateSetObjectFlags(ActiveObject* object, int flags);
void _AnimateActObjContinue(ActiveObject* object);
// The sprite or text at (x, y) of the current page's screen.
ActiveObject* _AnimateGetObjectAt(Project* project, int x, int y);
TextObject* _AnimateGetTextAt(Project* project, int x, int y);

Font* _AnimateGetFont(Project* project, const char* name);
// Text objects on a page's screen; alignment 0, 1 or 2.
TextObject* _AnimateCreateTextObject(Page* page, Font* font, const char* text, int x, int y, int alignment,
    int zOrder);
void _AnimateKillTextObject(TextObject* text);
void _AnimateSetText(TextObject* text, const char* value, int x, int y, int alignment);
// The language from the first letter of code: F, G, I, S, P, D, X (-1); anything else English.
void _AnimateSetLanguage(const char* code);
void _AnimateEnableLogging(HMODULE module);
// Seeds the engine's random generator from the millisecond clock.
void _AnimateSrand();
HPALETTE _AnimateGetHPal(Project* project);
}
