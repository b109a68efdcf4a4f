// A true-colour screen of 40 x 30 without window, holding one 2 x 2 sprite at (1, 1); each
// Animate draws the next frame, as a page's animation cycle does.
#pragma once

#include "imaging/CPoint32.h"
#include "imaging/CRectWithZOrder.h"
#include "imaging/UniPicture.h"
#include "runtime/ActiveObject.h"
#include "runtime/LiveScreen16M.h"
#include "runtime/Sequence.h"
#include "runtime/SimplePaths.h"

#include <memory>

struct OneSpriteScreen {
    OneSpriteScreen()
    {
        screen->Activate(nullptr, "", nullptr);
        object->SetSequence(new FixedSequence(dot.get(), object));
        object->MoveTo(CPoint32{1, 1}, 0);
    }
    ~OneSpriteScreen()
    {
        screen.reset();
        ActiveObject::FlushDeferredDeletes();
    }
    OneSpriteScreen(const OneSpriteScreen&) = delete;
    OneSpriteScreen& operator=(const OneSpriteScreen&) = delete;

    void Animate()
    {
        UpdateRectList list;
        screen->UpdateObjects(&list, screen->GetPicture(), ++time);
        CRectWithZOrder::KillAll(&list);
    }

    std::unique_ptr<LiveScreen16M> screen = std::make_unique<LiveScreen16M>(nullptr, 40, 30, nullptr);
    std::unique_ptr<UniPicture> dot = std::make_unique<UniPicture>(2, 2, 1, 2, 3, 0);
    ActiveObject* object = new ActiveObject(screen.get(), 1);
    unsigned long time = 100;
};
