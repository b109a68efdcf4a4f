/*
 * Makes blank masked pictures and ties their deletion to the kill callback of the sprite or button
 * that uses them, so the caller gives up ownership on handing one over.
 */
#include "commonobject/WidgetPictures.h"

#include "imaging/PDibPicture.h"
#include "pages/OnButton.h"
#include "runtime/ActiveObject.h"

namespace {
void DeleteWithSprite(void* picture, ActiveObject*, bool, void*)
{
    delete static_cast<Picture*>(picture);
}

void DeleteWithButton(void* picture, OnButton*)
{
    delete static_cast<Picture*>(picture);
}
}

PDibPicture* NewMaskedPicture(int width, int height)
{
    auto* picture = new PDibPicture(24, width, height, 1, 1);
    picture->Clear(0, 0, 0, 255);
    return picture;
}

void ResetMaskedPicture(PDibPicture* picture, int width, int height)
{
    picture->Reinit(24, width, height, 1, 1, 0);
    picture->Clear(0, 0, 0, 255);
    picture->SetHotspot(0, 0);
    picture->SetChanged();
}

void DeletePictureAfter(Picture* picture, OnButton* button, ActiveObject* sprite)
{
    if (!picture)
        return;
    // The sprite wins when both are given: only one callback may delete the picture.
    if (sprite)
        sprite->SetKillCallback(DeleteWithSprite, picture);
    else if (button)
        button->SetKillCallback(DeleteWithButton, picture);
    else
        delete picture;
}

void DeletePicturesAfter(PDibPicture** pictures, int count, OnButton* button, ActiveObject* sprite)
{
    for (int i = 0; i < count; ++i) {
        DeletePictureAfter(pictures[i], button, sprite);
        // Cleared even while deletion is still pending, so the caller's array cannot lead to a
        // second delete.
        pictures[i] = nullptr;
    }
}
