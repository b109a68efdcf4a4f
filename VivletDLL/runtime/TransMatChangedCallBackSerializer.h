// The deferred callback of a matrix change: calls a page member function with the matrix and a
// user value once the page's tick finds the matrix changed.
#pragma once

#include "runtime/CallBackSerializer.h"

class TransformMatrix;

class TransMatChangedCallBackSerializer : public CallBackSerializer {
public:
    using Function = void (Page::*)(TransformMatrix* matrix, void* user);

    TransMatChangedCallBackSerializer(Function function, Page* page, void* user, TransformMatrix* matrix);

    void Call() override;

private:
    Function m_function;
    void* m_user;
    TransformMatrix* m_matrix;
};
