#include "pages/Page.h"

#include "pages/PageClass.h"
#include "runtime/TransformMatrix.h"
#include "TraceLogStd.h"

const PageClass Page::s_basePageClass{};

Page::~Page()
{
    for (TransformMatrix* matrix : m_matrices)
        DeleteTransformMatrix(matrix);
}

const PageClass* Page::GetPageClass()
{
    return &s_basePageClass;
}

void* Page::GetCallbackThis()
{
    return this;
}

// A page has no runnables until its COM face registers some, so no call is answered.
int Page::COMFunktionsAufruf(const char*, const char*, char**)
{
    return -1;
}

int Page::COMFunktionsAufruf(const char*, const char*, int*)
{
    return -1;
}

void Page::SetNodeCallback(const char* name, NodeCallback function, void* data)
{
    m_nodeCallbacks[name ? name : ""] = NodeCallbackRecord{function, data};
}

void Page::CallNodeCallback(const char* name, short value)
{
    auto it = m_nodeCallbacks.find(name ? name : "");
    if (it != m_nodeCallbacks.end() && it->second.function)
        it->second.function(it->second.data, value);
}

void Page::SetMaxWait(unsigned long ms)
{
    if (ms < m_maxWait)
        m_maxWait = ms;
}

void Page::AddTransformMatrix(TransformMatrix* matrix)
{
    m_matrices.push_back(matrix);
}

TransformMatrix* Page::GetTransformMatrix(const char* name)
{
    for (TransformMatrix* matrix : m_matrices)
        if (matrix->IsNamed(name))
            return matrix;
    // Matrices made from the description's groups come with the page description.
    TraceLog(4).Format(-1, "Page::GetTransformMatrix: no matrix named %s, and no groups to make one from",
        name ? name : "(null)");
    return nullptr;
}
