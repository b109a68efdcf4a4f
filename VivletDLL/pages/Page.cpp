#include "pages/Page.h"

#include "pages/PageClass.h"
#include "runtime/CallBackSerializer.h"
#include "runtime/TransformMatrix.h"
#include "runtime/Value.h"

#include "QXDebugMonitor.h"
#include "TraceLogStd.h"

#include <algorithm>

namespace {

// Pages are made by the page factory of page creation; until it exists the base class makes none.
Page* CreateBasePage(AniWindow*, Project*, Page*, int, int, short, DynaPage*, const char*, Page**, Page*,
    TransformMatrix*, TransformMatrix*)
{
    TraceLog(9).Format(9, "Page factory: no page made");
    return nullptr;
}

const PageClass* g_engineClasses = nullptr;

} // namespace

PageClass Page::s_basePageClass = [] {
    PageClass cls;
    cls.factory = &CreateBasePage;
    return cls;
}();

static const PageClassRegistration g_basePageRegistration(Page::s_basePageClass, g_engineClasses);

Page::~Page()
{
    for (TransformMatrix* matrix : m_matrices)
        DeleteTransformMatrix(matrix);
    for (Value* value : m_ownedValues)
        delete value;
}

const PageClass* Page::GetPageClassList()
{
    return g_engineClasses;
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

void Page::SetValue(const char* name, Value* value, int owned)
{
    std::string key = name ? name : "";
    if (owned) {
        auto it = m_values.find(key);
        if (it != m_values.end()) {
            auto mine = std::find(m_ownedValues.begin(), m_ownedValues.end(), it->second);
            if (mine != m_ownedValues.end()) {
                m_ownedValues.erase(mine);
                delete it->second;
            }
        }
        m_ownedValues.push_back(value);
    }
    m_values[key] = value;
}

int Page::GetValue(const char* name)
{
    auto it = m_values.find(name ? name : "");
    if (it == m_values.end() || !it->second) {
        QXDebugMonitor("VivletDLL_Page", "Project - Value %s not found", name ? name : "");
        return 0;
    }
    return it->second->GetValue(this);
}

void Page::ClearCallback(CallBackSerializer* callback)
{
    DeleteCallBackSerializer(callback);
}
