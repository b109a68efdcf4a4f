/*
 * Runs a stored page member function with the matrix and the user value, and does nothing when the
 * page or the function is null.
 */
#include "runtime/TransMatChangedCallBackSerializer.h"

#include "pages/Page.h"

TransMatChangedCallBackSerializer::TransMatChangedCallBackSerializer(Function function, Page* page, void* user,
    TransformMatrix* matrix)
    : CallBackSerializer(page), m_function(function), m_user(user), m_matrix(matrix)
{
}

void TransMatChangedCallBackSerializer::Call()
{
    Page* page = GetPage();
    if (page && m_function)
        (static_cast<Page*>(page->GetCallbackThis())->*m_function)(m_matrix, m_user);
}
