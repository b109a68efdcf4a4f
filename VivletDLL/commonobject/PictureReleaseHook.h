// The hook on a page's root collection that gathers the names of pictures the page's COM clients
// loaded, and removes those pictures from the project when the page goes or the host flushes them.
#pragma once

#include "commonobject/COHook.h"
#include "mfc/CList.h"

class PictureReleaseHook : public COHook {
public:
    PictureReleaseHook() = default;

    bool HandleEvent(CommonObjectBase* object, COEvent* e) override;
    // The gathered names, the latest first.
    const CStringList& GetNames() const { return m_names; }

private:
    void Release(CommonObjectBase* object);

    CStringList m_names{10};
};
