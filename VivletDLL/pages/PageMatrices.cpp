// The page's named matrices: the anchors, the placement matrices of its child pages and the
// matrices built from its description's groups, with the group positions read and set by name.
#include "pages/Page.h"

#include "pages/DynaGroup.h"
#include "pages/DynaPage.h"
#include "pages/DynaSeq.h"
#include "runtime/TransformMatrix.h"

#include "TraceLogStd.h"

#include <algorithm>

void Page::AddTransformMatrix(TransformMatrix* matrix)
{
    m_matrices.push_back(matrix);
}

// A group is built from the matrices its names give, and those names may be computed on the page:
// a group that comes back to itself, or a chain deeper than the load allows, builds no product
// (the group falls back to its own translation).
TransformMatrix* Page::GetTransformMatrix(const char* name)
{
    if (!name)
        return nullptr;
    for (TransformMatrix* matrix : m_matrices)
        if (matrix->IsNamed(name))
            return matrix;
    DynaGroup* group = m_description ? m_description->SearchGroup(name) : nullptr;
    if (!group)
        return nullptr;
    if (std::find(m_groupsInBuild.begin(), m_groupsInBuild.end(), group) != m_groupsInBuild.end()
        || m_groupsInBuild.size() > static_cast<size_t>(DynaPage::kMaxGroupDepth)) {
        TraceLog(9).Format(0, "Page::GetTransformMatrix: group %s of page %s is built from itself or nests too deep",
            name, GetPageName());
        return nullptr;
    }
    m_groupsInBuild.push_back(group);
    TransformMatrix* matrix = nullptr;
    try {
        matrix = group->MakeMatrix(this);
    } catch (...) {
        m_groupsInBuild.pop_back();
        throw;
    }
    m_groupsInBuild.pop_back();
    if (DynaSeq* changed = group->GetChangedSeq1())
        matrix->SetChangedCallback(SetTransMatChangedCallback(&Page::RunGroupChangedSeq, matrix, changed));
    if (DynaSeq* changed = group->GetChangedSeq2())
        matrix->SetChangedCallback2(SetTransMatChangedCallback(&Page::RunGroupChangedSeq, matrix, changed));
    AddTransformMatrix(matrix);
    return matrix;
}

void Page::RunGroupChangedSeq(TransformMatrix*, void* sequence)
{
    RunNamedSeq(sequence);
}

void Page::GetGroupPosition(const char* name, int* x, int* y)
{
    TransformMatrix* matrix = GetTransformMatrix(name);
    if (!matrix)
        return;
    int px = 0, py = 0;
    matrix->Apply(px, py);
    if (x)
        *x = px;
    if (y)
        *y = py;
}

void Page::SetGroupPosition(const char* name, int x, int y)
{
    if (TransformMatrix* matrix = GetTransformMatrix(name))
        matrix->Reinit(x, y, 1);
}

TransformMatrix* Page::FindTransformMatrixIf(int (*test)(TransformMatrix* matrix, void* data), void* data)
{
    if (!test)
        return nullptr;
    for (TransformMatrix* matrix : m_matrices)
        if (test(matrix, data))
            return matrix;
    return nullptr;
}

void Page::RemoveTransformMatrixReferences(TransformMatrix* matrix)
{
    for (Page* child : m_children)
        if (child)
            child->RemoveTransformMatrixReferences(matrix);
    for (TransformMatrix*& anchor : m_anchors) {
        if (!anchor)
            continue;
        anchor->RemoveReferences(matrix);
        if (anchor == matrix)
            anchor = nullptr;
    }
    for (TransformMatrix* owned : m_matrices)
        owned->RemoveReferences(matrix);
    m_matrices.erase(std::remove(m_matrices.begin(), m_matrices.end(), matrix), m_matrices.end());
}
