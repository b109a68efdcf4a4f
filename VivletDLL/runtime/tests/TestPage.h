// A plain page for the runtime tests, recording the member callbacks it receives.
#pragma once

#include "pages/Page.h"

#include <vector>

class TransformMatrix;

class TestPage : public Page {
public:
    void OnValue(short value) { values.push_back(value); }
    void OnData(void* data) { data_.push_back(data); }
    void OnMatrix(TransformMatrix* matrix, void* user)
    {
        matrices.push_back(matrix);
        data_.push_back(user);
    }

    std::vector<short> values;
    std::vector<void*> data_;
    std::vector<TransformMatrix*> matrices;
};
