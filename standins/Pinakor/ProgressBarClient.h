// What the gallery library tells about a long operation: how much there is and how far it got.
#pragma once

#include "PinakorExport.h"

class PINAKOR_EXPORT ProgressBarClient {
public:
    virtual ~ProgressBarClient() = default;
    // More work became known.
    virtual void AddTotal(int units) { m_total += units; }
    virtual void Step(int units) { m_done += units; }
    int GetTotal() const { return m_total; }
    int GetDone() const { return m_done; }

private:
    int m_total = 0;
    int m_done = 0;
};
