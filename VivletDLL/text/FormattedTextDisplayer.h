// The observer of a formatted text: told of every change, in the order the document makes them.
// A displayer removes itself from its documents before it goes.
#pragma once

#include "text/FormattedText.h"

class FormattedTextDisplayer {
public:
    enum ParagraphModifiedKind { CharsInserted = 0, CharsRemoved = 1, FormatChanged = 3 };

    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    // Marker 0 changed; the marker given is the one before (false) or after (true) a replacement,
    // or the previous one of SetMarker.
    virtual void MarkerChanged(FormattedText::Marker marker, bool after) = 0;
    virtual void NumOfMarkersChanging(int count) = 0;
    virtual void FontDeleted(short index) = 0;
    virtual void FontInserted(short index) = 0;
    virtual void FontModified(short index) = 0;
    virtual void ParagraphDeleted(int index) = 0;
    virtual void ParagraphInserted(int index) = 0;
    // Kind 3 (format changed) gives position and count -1.
    virtual void ParagraphModified(ParagraphModifiedKind kind, int paragraph, int position, int count) = 0;
    virtual void ParagraphRedraw(int paragraph) = 0;
    virtual void LinkAttributesChanged() = 0;
    // A run of count paragraphs from first on was inserted, or deleted, in one step. A displayer
    // that takes the run at once answers true; otherwise it is told of each paragraph in turn,
    // as one-by-one insertion (first, first + 1, ...) or removal (first each time) gives.
    virtual bool ParagraphsInserted(int, int) { return false; }
    virtual bool ParagraphsDeleted(int, int) { return false; }

protected:
    ~FormattedTextDisplayer() = default;
};
