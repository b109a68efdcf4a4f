// A deferred callback that calls a page member function with user data once its owner made it
// pending, and a second member function when it is destroyed without having fired.
#pragma once

#include "runtime/CallBackSerializer.h"

class MemberCallBackSerializer : public CallBackSerializer {
public:
    using Function = void (Page::*)(void* data);

    MemberCallBackSerializer(Page* page, Function callback, Function destroy, void* data);
    ~MemberCallBackSerializer() override;

    // Calls the main function and asks the page to delete the serializer.
    void Call() override;
    Function GetCallback() const { return m_callback; }
    void* GetData() const { return m_data; }

private:
    Function m_callback;
    Function m_destroy;
    void* m_data;
};
