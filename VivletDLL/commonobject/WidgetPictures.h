// Pictures a widget makes for its sprite or button: a fresh 24-bit picture with a transparency
// mask, and the release of such a picture once nothing can draw it any more.
#pragma once

class ActiveObject;
class OnButton;
class PDibPicture;
class Picture;

// A 24-bit picture with a transparency mask, w x h, black and fully transparent.
PDibPicture* NewMaskedPicture(int width, int height);
// Rebuilds the picture in place as w x h, black and fully transparent, hot spot (0, 0).
void ResetMaskedPicture(PDibPicture* picture, int width, int height);

// A button or sprite queued for deletion is still drawn, or hit-tested, until the end of the
// tick: the picture is deleted by the kill callback of the sprite that shows it (else of the
// button), and at once when there is neither.
void DeletePictureAfter(Picture* picture, OnButton* button, ActiveObject* sprite);
// The same for each of `count` pictures, which are then forgotten (set to null).
void DeletePicturesAfter(PDibPicture** pictures, int count, OnButton* button, ActiveObject* sprite);
