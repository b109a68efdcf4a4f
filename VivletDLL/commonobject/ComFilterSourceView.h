// Internal pictures of a filtered picture: the view through which its source is drawn into a
// chain's rows, and the back buffer a render fills; the pin of a source a call out uses.
#pragma once

#include "commonobject/ComFilterPicture.h"
#include "imaging/BitmapPicture.h"

// Owns no pixels: it shows the row tables a filter hands in, for the length of one render call.
class ComFilterPicture::SourceView : public BitmapPicture {
public:
    SourceView() { m_flags = kFiltered; }
    void Point(int width, int height, uint8_t** dataRows, uint8_t** maskRows)
    {
        m_width = m_origWidth = width;
        m_height = m_origHeight = height;
        m_hotX = m_hotY = 0;
        m_dataRows = dataRows;
        m_maskRows = maskRows;
        m_flags = kFiltered | k24Bit | (maskRows ? 0u : kNoAlpha) | (dataRows ? 0u : kMaskOnly);
    }
    void Forget() { Point(0, 0, nullptr, nullptr); }
    void Clear() override { BitmapPicture::Clear(); }
};

class ComFilterPicture::BackBuffer : public PDibPicture {
public:
    BackBuffer() : PDibPicture(24, 1, 1, 1, 1) {}
    void SetSizeOnly(int width, int height)
    {
        m_width = width;
        m_height = height;
    }
};

// Made under the blit lock: keeps the picture's source from being deleted until it goes, so the
// source may be called with the lock released, and even after the picture went.
class ComFilterPicture::SourceUse {
public:
    explicit SourceUse(ComFilterPicture& picture) : m_hold(picture.m_sourceHold), m_source(picture.m_source)
    {
        if (m_source) {
            std::lock_guard lock(m_hold->lock);
            ++m_hold->uses;
        }
    }
    ~SourceUse()
    {
        if (!m_source)
            return;
        std::vector<Picture*> doomed;
        {
            std::lock_guard lock(m_hold->lock);
            if (--m_hold->uses == 0)
                doomed.swap(m_hold->doomed);
        }
        for (Picture* source : doomed)
            delete source;
    }
    SourceUse(const SourceUse&) = delete;
    SourceUse& operator=(const SourceUse&) = delete;
    Picture* Get() const { return m_source; }

private:
    std::shared_ptr<SourceHold> m_hold;
    Picture* m_source;
};
