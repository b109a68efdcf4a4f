// The page's objects, texts, text variables and edit fields, and the keyboard focus of the
// window that the top page keeps.
#include "pages/Page.h"

#include "runtime/AnimateEntryPoints.h"

#include "core/LocString.h"
#include "imaging/TiledPicture.h"
#include "pages/DynaEdit.h"
#include "pages/DynaFormattedText.h"
#include "pages/DynaObject.h"
#include "pages/DynaPage.h"
#include "pages/DynaSeq.h"
#include "pages/DynaText.h"
#include "pages/OnButton.h"
#include "pages/PageElementState.h"
#include "runtime/ActiveObject.h"
#include "runtime/LiveScreen.h"
#include "runtime/Project.h"
#include "runtime/TransformMatrix.h"
#include "text/FormattedTextPicture.h"
#include "text/TextEdit.h"
#include "text/TextObject.h"

#include "QXDebugMonitor.h"
#include "TraceLogStd.h"

#include <algorithm>

namespace {


// The page forgets a dying object's name at once, so no script reaches it through its name
// before the page's tick has cleaned up after it.
void ObjectDying(void* page, ActiveObject* dying, bool entryValid, void* entry)
{
    // The kill callback takes a plain function, so the page travels as the untyped first argument
    // that AddObject registered.
    static_cast<Page*>(page)->ObjectDied(dying, entryValid, entry);
}

template <class T> void Forget(std::vector<T*>& list, T* item)
{
    // Removes every occurrence and keeps the order of the rest. The item itself is not deleted.
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

} // namespace

PageElementState::~PageElementState()
{
    // Tiled pictures sit either with a living object or in a dead record, because ObjectDied moves
    // them from one to the other, so none is deleted twice. Editors are not deleted here;
    // CloseElements does that.
    for (auto& [name, picture] : formattedTexts)
        delete picture;
    for (auto& [object, picture] : tiledPictures)
        delete picture;
    for (DeadObject& record : dead)
        delete record.tiledPicture;
}

PageElementState& Page::Elements()
{
    // Created on first use, so callers need no null check. Code that must not create the state,
    // such as FindBubbleShown and the death callbacks, tests m_elements itself.
    if (!m_elements)
        m_elements = std::make_unique<PageElementState>();
    return *m_elements;
}

void Page::CloseElements()
{
    if (!m_elements)
        return;
    // Set before anything is killed, so that ObjectDied and ObjectKilled return at once: no kill
    // sequence runs and no container changes under the loops below.
    m_elements->closing = true;
    // Objects on a mother's screen outlive this page; those showing its tiled pictures do not.
    for (ActiveObject* object : m_elements->watched) {
        // The callback holds this page's address, so it is taken off every watched object, above
        // all those that live on after the page.
        object->ClearKillCallback(ObjectDying, this);
        if (m_elements->tiledPictures.count(object))
            object->Kill();
    }
    m_elements->watched.clear();
    // The sprites of the formatted texts go with the page; their pictures with its elements.
    for (auto& [name, picture] : m_elements->formattedTexts)
        if (ActiveObject* sprite = picture->GetActiveObject()) {
            // The picture lets go of the sprite before the sprite is killed, so it never points to
            // a dead one.
            picture->SetActiveObject(nullptr);
            sprite->Kill();
        }
    for (auto& [description, shown] : m_elements->bubbles)
        DynaBubble::PageClosing(this, *shown);
    std::list<PageElementState::EditEntry> edits;
    // The list is emptied before the deletes. A KillEdit reached from an editor's destructor then
    // finds no entry and cannot delete it again.
    edits.swap(m_elements->edits);
    m_elements->focusedEditor = m_elements->keyboardEditor = nullptr;
    for (auto& entry : edits)
        if (entry.editor->IsOwnedByPage())
            delete entry.editor;
    // The fields' click buttons wait there.
    FlushKilledButtons();
}

DynaBubbleShown& Page::BubbleShown(const DynaBubble* bubble)
{
    // The index inserts a null pointer for a new bubble, which is filled at once, so the map holds
    // no null after this call.
    std::unique_ptr<DynaBubbleShown>& shown = Elements().bubbles[bubble];
    if (!shown)
        shown = std::make_unique<DynaBubbleShown>();
    return *shown;
}

DynaBubbleShown* Page::FindBubbleShown(const DynaBubble* bubble)
{
    if (!m_elements)
        return nullptr;
    // Looks without inserting, so asking about a bubble that was never shown leaves no record
    // behind.
    auto it = m_elements->bubbles.find(bubble);
    return it == m_elements->bubbles.end() ? nullptr : it->second.get();
}

Page* Page::GetTopPage()
{
    return GetOutermostPage();
}

// Objects

ActiveObject* Page::AddObject(const char* name, const char* pictureName, long x, long y, DynaSeq* killSequence,
                              short z, int tiled, long width, long height, const char* matrixName)
{
    // Makes the sprite, either tiled or from CreateObjectOf, then registers it for its death, its
    // name and its kill sequence. It returns null, with nothing registered, when the screen,
    // project, picture or sprite is lacking.
    LiveScreen* screen = GetScreen();
    Project* project = GetProject();
    if (!screen || !project)
        return nullptr;
    PageElementState& state = Elements();
    ActiveObject* object = nullptr;
    TiledPicture* tiledPicture = nullptr;
    if (tiled) {
        Picture* picture = project->Pic(pictureName, screen, 0);
        if (!picture)
            return nullptr;
        // A zero size means the screen's. With width 0 and height 40 on a screen 800 wide, the
        // picture is 800 by 40 and is later listed in fitWidth but not in fitHeight.
        tiledPicture = new TiledPicture(picture, width ? width : screen->GetSizeX(), height ? height : screen->GetSizeY());
        object = _AnimateCreateActiveObjectFromPicture(this, static_cast<int>(x), static_cast<int>(y), tiledPicture, z);
        if (!object) {
            // Not yet entered in tiledPictures, so no one else would delete it.
            delete tiledPicture;
            return nullptr;
        }
    } else {
        object = CreateObjectOf(pictureName, x, y, z);
    }
    if (!object)
        return nullptr;
    if (tiledPicture) {
        // From here the page's state owns the picture; fitWidth and fitHeight only refer to it.
        state.tiledPictures[object] = tiledPicture;
        if (!width)
            state.fitWidth.push_back(tiledPicture);
        if (!height)
            state.fitHeight.push_back(tiledPicture);
    }
    if (matrixName && *matrixName)
        if (TransformMatrix* matrix = GetTransformMatrix(matrixName))
            object->SetTransformMatrix(matrix);
    // Death is handled in two steps: ObjectDying reports it and leaves a record, and ObjectKilled
    // later uses that record to run the sequence and free the picture.
    object->SetKillCallback(ObjectDying, this);
    state.watched.insert(object);
    SetKillCallback(&Page::ObjectKilled, object);
    if (name) {
        // A name in use passes to the new object. The old one lives on without a name and gives up
        // its map entry, so its later death cannot remove the name from its successor.
        auto [it, added] = state.objects.try_emplace(name, object);
        if (!added) {
            it->second->ClearNameMapEntry();
            it->second = object;
        }
        // The object keeps the address of the map entry itself. That holds because a std::map does
        // not move its entries when others come or go; the entry must not be erased while an
        // object still refers to it.
        object->SetNameMapEntry(&*it);
    }
    if (killSequence)
        state.killSequences[object] = killSequence;
    return object;
}

ActiveObject* Page::CreateObjectOf(const char* pictureName, long x, long y, short z)
{
    // A picture of that name, else a frame controller of that name running its node tree.
    ActiveObject* object = GetProject() && GetScreen()
        ? _AnimateCreateActiveObject(GetProject(), this, static_cast<int>(x), static_cast<int>(y), pictureName, z)
        : nullptr;
    // The failure is only traced; callers get null and must test for it.
    if (!object)
        TraceLog(9).Format(9, "Page: no picture or frame controller %s for a sprite", pictureName ? pictureName : "(null)");
    return object;
}

void Page::ObjectDied(ActiveObject* object, bool entryValid, void* entry)
{
    // Only gathers what the death leaves behind. No sequence runs and no picture is deleted here.
    if (!m_elements || m_elements->closing)
        return;
    PageElementState& state = *m_elements;
    state.watched.erase(object);
    auto* named = static_cast<std::pair<const std::string, ActiveObject*>*>(entry);
    // The entry is read only when the caller says it is valid, and the name is removed only while
    // it still belongs to this object.
    if (entryValid && named && named->second == object)
        state.objects.erase(named->first);
    PageElementState::DeadObject record{object, nullptr, nullptr};
    if (auto it = state.killSequences.find(object); it != state.killSequences.end()) {
        record.killSequence = it->second;
        state.killSequences.erase(it);
    }
    if (auto it = state.tiledPictures.find(object); it != state.tiledPictures.end()) {
        record.tiledPicture = it->second;
        state.tiledPictures.erase(it);
    }
    // Added even with neither sequence nor picture, so that every death seen here has its record.
    state.dead.push_back(record);
}

void Page::ObjectKilled(ActiveObject* object, bool, void*)
{
    if (!m_elements || m_elements->closing)
        return;
    PageElementState& state = *m_elements;
    // The object is gone and serves only as an address to compare. Should a new object have reused
    // the address and died too, the search from the front finds the older death first.
    auto it = std::find_if(state.dead.begin(), state.dead.end(), [object](auto& r) { return r.object == object; });
    if (it == state.dead.end())
        return;
    // Copied and erased before the sequence runs, since the sequence may add or kill objects and
    // so change the list.
    const PageElementState::DeadObject record = *it;
    state.dead.erase(it);
    if (record.killSequence)
        record.killSequence->Execute(this, nullptr, DynaSeq::SeqKindGeneral);
    // The picture goes after the sequence has run, and out of both fit lists before the delete, so
    // they keep no dangling pointer.
    if (TiledPicture* picture = record.tiledPicture) {
        Forget(m_elements->fitWidth, picture);
        Forget(m_elements->fitHeight, picture);
        delete picture;
    }
}

ActiveObject* Page::Object(const char* name)
{
    // An object described on the page is activated by its description. Any other name is taken as
    // a picture name, and the sprite is put at 0, 0 under that same name.
    DynaPage* description = GetDynaPage();
    if (CObject* found = description ? description->SearchObject(name) : nullptr)
        return static_cast<DynaObject*>(found)->Activate(this);
    return AddObject(name, name, 0, 0, nullptr, 0, 0, 0, 0, nullptr);
}

ActiveObject* Page::GetAO(const char* name)
{
    if (!name)
        return nullptr;
    // Uses find and not the index operator, which would enter a null object for each unknown name.
    auto& objects = Elements().objects;
    auto it = objects.find(name);
    return it == objects.end() ? nullptr : it->second;
}

ActiveObject* Page::FindRelativeSprite(const char* name)
{
    // Objects come before buttons: a button's current sprite is the answer only if no object has
    // the name.
    if (ActiveObject* object = GetAO(name))
        return object;
    OnButton* button = GetOnButton(name);
    return button ? button->GetCurrentActObj() : nullptr;
}

void Page::MoveObjectTo(const char* name, long x, long y)
{
    if (ActiveObject* object = GetAO(name))
        object->MoveTo(CPoint32{static_cast<int>(x), static_cast<int>(y)}, 0);
}

void Page::RemoveObject(const char* name)
{
    if (!name)
        return;
    // Frees the name at once, so a new object can take it, even if the old sprite stays to show
    // its end.
    auto& objects = Elements().objects;
    auto it = objects.find(name);
    if (it == objects.end())
        return;
    ActiveObject* object = it->second;
    DynaPage* description = GetDynaPage();
    CObject* found = description ? description->SearchObject(name) : nullptr;
    // Only an object described on the page can have such a name. If it is not empty, the sprite is
    // switched to it and not killed here; otherwise it is killed directly.
    CString toDie = found ? static_cast<DynaObject*>(found)->GetToDieSeqName(this) : CString();
    if (!toDie.IsEmpty())
        _AnimateObjectSetPicture(GetProject(), object, toDie);
    else
        object->Kill();
    object->ClearNameMapEntry();
    objects.erase(it);
}

TiledPicture* Page::GetTiledPicOfObject(const char* name)
{
    ActiveObject* object = GetAO(name);
    if (!object)
        return nullptr;
    // The map is keyed by living objects, so an object made without tiling gives null, as does an
    // unknown name.
    auto& tiled = Elements().tiledPictures;
    auto it = tiled.find(object);
    return it == tiled.end() ? nullptr : it->second;
}

// Texts

void Page::Text(const char* name, const char* text)
{
    // A plain text wins over a formatted one of the same name. If neither is described, the text
    // is dropped with a debug message and no text variable is set.
    DynaPage* description = GetDynaPage();
    if (CObject* found = description ? description->SearchText(name) : nullptr) {
        static_cast<DynaText*>(found)->SetText(this, text);
        return;
    }
    if (DynaFormattedText* formatted = description ? description->SearchFormattedText(name) : nullptr) {
        formatted->SetText(this, text);
        return;
    }
    QXDebugMonitor("VivletDLL_Page", "Page::Text - \"%s\" text/formattedtext not found", name ? name : "(null)");
}

void Page::Text(const char* name, LocString* text)
{
    // Without a localized text the name itself is shown.
    if (!text) {
        Text(name, name);
        return;
    }
    Text(name, static_cast<const char*>(text->Char(this, nullptr)));
}

CString Page::StringLocalize(const char* s)
{
    if (!s || !*s)
        return CString();
    // The mark allows the key to stand in for a missing translation. If "OK" has no localized
    // text, "#OK" gives "OK", while plain "OK" gives an empty string.
    const bool hashed = *s == '#';
    const char* key = hashed ? s + 1 : s;
    if (LocString* text = GetProject() ? GetProject()->GetLocString(key) : nullptr)
        return text->Char(this, nullptr);
    return hashed ? CString(key) : CString();
}

void Page::SetTextText(const char* name, const char* text)
{
    if (!name)
        return;
    auto& variables = Elements().textVariables;
    // Empty and missing are the same to GetText, so an empty text is not stored but removes the
    // name.
    if (!text || !*text) {
        variables.erase(name);
        return;
    }
    // The container is a multimap, which would take a second entry of the same name; overwriting
    // the one found keeps a single value per name.
    auto it = variables.find(name);
    if (it != variables.end())
        it->second = text;
    else
        variables.emplace(name, text);
}

CString Page::GetText(const char* name)
{
    if (!name)
        return CString();
    PageElementState& state = Elements();
    // A formatted text answers for its name before a text variable does, so a variable of the same
    // name stays hidden while the picture is registered.
    if (FormattedTextPicture* picture = FindFormattedText(name))
        return CString(static_cast<const char*>(picture->GetText()));
    auto it = state.textVariables.find(name);
    return it == state.textVariables.end() ? CString() : it->second;
}

TextObject* Page::AddText(DynaText*, const char* name, Font* font, TextField* field, long x, long y,
                          TextObjectNS::Alignment alignment, const char* text, short z, const char* matrixName,
                          const char* format)
{
    TransformMatrix* matrix = matrixName && *matrixName ? GetTransformMatrix(matrixName) : nullptr;
    // Built without text at 0, 0. The field and the format are set first, and SetText then
    // supplies the text and the real position.
    auto* object = new TextObject(font, nullptr, 0, 0, alignment, this, GetScreen(), z, matrix);
    if (field)
        object->SetTextField(field);
    if (format)
        object->SetFormat(format);
    object->SetText(text, static_cast<int>(x), static_cast<int>(y), alignment);
    if (name) {
        // Only named texts can be found again through FindTextA, and their text is also stored as
        // a variable for GetText. An unnamed one is reachable only through the returned pointer.
        Elements().texts[name] = object;
        SetTextText(name, text);
    }
    return object;
}

TextObject* Page::FindTextA(const char* name)
{
    if (!name)
        return nullptr;
    auto& texts = Elements().texts;
    auto it = texts.find(name);
    return it == texts.end() ? nullptr : it->second;
}

void Page::AddFormattedText(const char* name, FormattedTextPicture* picture)
{
    // A registered picture is deleted with the page's elements. With a null name nothing is
    // stored, and the picture stays with the caller.
    if (name)
        Elements().formattedTexts[name] = picture;
}

FormattedTextPicture* Page::FindFormattedText(const char* name)
{
    if (!name)
        return nullptr;
    auto& formatted = Elements().formattedTexts;
    auto it = formatted.find(name);
    return it == formatted.end() ? nullptr : it->second;
}
