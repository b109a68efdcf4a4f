// What a page keeps of its objects, texts and edit fields (PageElements.cpp), and, on the top
// page of a window, the keyboard focus of the window.
#pragma once

#include "mfc/CString.h"
#include "pages/DynaBubble.h"

#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class ActiveObject;
class DynaEditField;
class DynaSeq;
class FormattedTextPicture;
class TextEdit;
class TextObject;
class TiledPicture;

struct PageElementState {
    struct EditEntry {
        DynaEditField* description; // null for editors handed in without one
        TextEdit* editor;           // owned unless it says otherwise (IsOwnedByPage)
    };

    ~PageElementState();

    // What an object leaves to the page's tick when it dies: its kill sequence and its tiled
    // picture (owned).
    struct DeadObject {
        ActiveObject* object; // gone; only identifies the record
        DynaSeq* killSequence;
        TiledPicture* tiledPicture;
    };

    std::map<std::string, ActiveObject*> objects;
    // Every object the page made, until it dies.
    std::set<ActiveObject*> watched;
    std::map<ActiveObject*, DynaSeq*> killSequences;
    std::map<ActiveObject*, TiledPicture*> tiledPictures; // owned
    // Objects that died since the page's last tick, in the order of their deaths.
    std::list<DeadObject> dead;
    std::vector<TiledPicture*> fitWidth, fitHeight;
    // Drawn and torn down by the page's screen.
    std::map<std::string, TextObject*> texts;
    std::map<std::string, FormattedTextPicture*> formattedTexts;
    std::multimap<std::string, CString> textVariables;
    std::list<EditEntry> edits;
    DynaEditField* focusedDescription = nullptr;
    TextEdit* focusedEditor = nullptr;
    bool hasFocus = false;
    // The window's keyboard focus, kept by the top page.
    DynaEditField* keyboardDescription = nullptr;
    TextEdit* keyboardEditor = nullptr;
    bool keyboardHasFocus = false;
    // The bubbles shown on the page, by description.
    std::map<const DynaBubble*, std::unique_ptr<DynaBubbleShown>> bubbles;
    // The page is going: its objects' ends change nothing any more.
    bool closing = false;
};
