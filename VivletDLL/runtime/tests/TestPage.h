// A plain page for the runtime tests, recording the member callbacks it receives.
#pragma once

#include "pages/Page.h"

#include <vector>

// Each callback appends its arguments to public vectors in call order, so a test can read
// afterwards what arrived and how often. OnData, OnMatrix and OnKilled share data_, so its indexes
// match those of matrices or killedObjects only while just one of them is called.
class ActiveObject;
class TransformMatrix;

class TestPage : public Page {
public:
    void OnValue(short value) { values.push_back(value); }
    void OnData(void* data) { data_.push_back(data); }
    void OnCancelled(void* data) { cancelled.push_back(data); }
    void OnMatrix(TransformMatrix* matrix, void* user)
    {
        matrices.push_back(matrix);
        data_.push_back(user);
    }

    void OnKilled(ActiveObject* object, bool killed, void* entry)
    {
        killedObjects.push_back(object);
        killedFlags.push_back(killed);
        data_.push_back(entry);
    }

    std::vector<short> values;
    std::vector<ActiveObject*> killedObjects;
    std::vector<bool> killedFlags;
    std::vector<void*> data_;
    std::vector<void*> cancelled;
    std::vector<TransformMatrix*> matrices;
};
