/*
 * Loads a scripted button from an archive: its names, drag limits, delays and the sequences for
 * its mouse events. Serialize sets the order of the record and calls the helpers for the drag
 * rules and the right-button block; nothing in the record names a field, so one misplaced read
 * shifts those after it. Sequences and most names are read through m_parts. The button's own name
 * is either a heap copy made by the constructor or a pooled string from the archive, and
 * m_ownsName tells the two apart.
 */
#include "pages/DynaButton.h"

#include "core/SimpString.h"
#include "mfc/CArchive.h"
#include "mfc/CException.h"
#include "pages/DynaNameSet.h"
#include "pages/DynaSeq.h"
#include "runtime/Project.h"

#include <cstdlib>
#include <cstring>

IMPLEMENT_ARCHIVED(DynaButton_Scripted, DynaButton, 1)

short DynaButton_Scripted::s_schema = -1;
SchemaVersionRegistry DynaButton_Scripted::s_schemaRegistry(&DynaButton_Scripted::s_schema);

namespace {
// No real rule list comes near this; a larger count is a damaged archive.
constexpr int32_t kMaxCount = 4096;

// Guards the rule count and the angle count within each rule: 4096 passes, 4097 throws. A negative
// count passes as well, and the callers' loops then run zero times.
int32_t ReadCount(CArchive& ar)
{
    int32_t count = 0;
    ar >> count;
    if (count > kMaxCount)
        AfxThrowArchiveException(CArchiveException::generic);
    return count;
}
}

DynaButton_Scripted::DynaButton_Scripted() = default;

// A name is copied with strdup, so it has to be given back with free and not delete. A null name
// stays null and leaves m_ownsName false.
DynaButton_Scripted::DynaButton_Scripted(const char* name)
    : m_name(name ? strdup(name) : nullptr), m_ownsName(name != nullptr)
{
}

DynaButton_Scripted::~DynaButton_Scripted()
{
    if (m_ownsName)
        std::free(const_cast<char*>(m_name));
}

DynaSeq* DynaButton_Scripted::ReadSeq(CArchive& ar)
{
    return m_parts.ReadOwned<DynaSeq>(ar, RUNTIME_CLASS(DynaSeq));
}

void DynaButton_Scripted::ReadDragRules(CArchive& ar)
{
    const int32_t rules = ReadCount(ar);
    if (rules > 0) {
        auto list = std::make_shared<std::vector<DragDirectionRule>>();
        for (int32_t i = 0; i < rules; ++i) {
            DragDirectionRule rule;
            BYTE right = 0;
            ar >> right >> rule.Modifiers;
            rule.RightButton = right != 0;
            const int32_t angles = ReadCount(ar);
            for (int32_t a = 0; a < angles; ++a) {
                int32_t angle = 0;
                ar >> angle;
                rule.Angles.push_back(angle);
            }
            list->push_back(std::move(rule));
        }
        // Handed over after the last rule is read, so an exception inside the loop leaves the
        // previous list in place. A count of zero does not touch the member.
        m_dragDirections = std::move(list);
    }
    // These two bytes follow the rules even when the count is zero, hence their place outside the
    // branch.
    BYTE downIgnore = 0, rDownIgnore = 0;
    ar >> downIgnore >> rDownIgnore;
    m_downIgnore = downIgnore != 0;
    m_rDownIgnore = rDownIgnore != 0;
}

void DynaButton_Scripted::ReadRightButton(CArchive& ar)
{
    m_rDragGroupName = m_parts.ReadSource(ar);
    ar >> m_rDragMinX >> m_rDragMinY >> m_rDragMaxX >> m_rDragMaxY;
    m_rActiveName = m_parts.ReadSource(ar);
    m_rlActiveName = m_parts.ReadSource(ar);
    m_rClickKey = m_parts.ReadSource(ar);
    m_rBeginDragSeq = ReadSeq(ar);
    m_rClickSeq = ReadSeq(ar);
    m_cancelRClickSeq = ReadSeq(ar);
    m_rDoubleClickSeq = ReadSeq(ar);
    m_rDownSeq = ReadSeq(ar);
    m_pressedNameSet = m_parts.ReadOwned<DynaNameSet>(ar, RUNTIME_CLASS(DynaNameSet));
    m_grayedNameSet = m_parts.ReadOwned<DynaNameSet>(ar, RUNTIME_CLASS(DynaNameSet));
}

void DynaButton_Scripted::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    // Fields of higher schemas stand in front of those of lower ones, so the tests run downwards
    // and a record starts at the first block its schema reaches. Schema 16, for example, begins
    // with the four drag limits and m_dragGroupName, then goes on with m_groupName,
    // m_dynaCursorName and the unconditional part from m_doubleClickSeq. Members of skipped blocks
    // keep their values.
    const short schema = SchemaVersionRegistry::Read(ar, s_schema, 7, 13, 29);
    if (schema >= 29)
        m_cancelDragSeq = ReadSeq(ar);
    if (schema >= 28)
        m_layoutInfo = m_parts.ReadSource(ar);
    if (schema >= 27)
        ar >> m_stepX >> m_stepY;
    if (schema >= 26)
        m_relativeName = m_parts.ReadSource(ar);
    if (schema >= 25)
        ar >> m_dragKeepVisible >> m_rDragKeepVisible;
    if (schema >= 24)
        ReadDragRules(ar);
    if (schema >= 23)
        ar >> m_downInitialDelay >> m_downDelay >> m_rDownInitialDelay >> m_rDownDelay;
    if (schema >= 22)
        ReadRightButton(ar);
    if (schema >= 21) {
        m_checkDragDropFunc = Project::LoadPooled(ar);
        m_checkDragDropFuncParm = m_parts.ReadSource(ar);
        m_doDragDropFunc = Project::LoadPooled(ar);
        m_doDragDropFuncParm = m_parts.ReadSource(ar);
    }
    if (schema >= 20) {
        m_initSeq = ReadSeq(ar);
        m_killSeq = ReadSeq(ar);
    }
    if (schema >= 19)
        m_clickKey = m_parts.ReadSource(ar);
    if (schema >= 18)
        m_cancelClickSeq = ReadSeq(ar);
    if (schema >= 17)
        m_downSeq = ReadSeq(ar);
    if (schema >= 16) {
        ar >> m_dragMinX >> m_dragMinY >> m_dragMaxX >> m_dragMaxY;
        m_dragGroupName = m_parts.ReadSource(ar);
    }
    if (schema >= 15)
        m_groupName = m_parts.ReadSource(ar);
    if (schema >= 14)
        m_dynaCursorName = m_parts.ReadSource(ar);
    m_doubleClickSeq = ReadSeq(ar);
    m_beginDragSeq = ReadSeq(ar);
    ar >> m_zOrder;
    m_focusName = m_parts.ReadSource(ar);
    ar >> m_keepCursor;
    m_disabledName = m_parts.ReadSource(ar);
    // The constructor's copy must go before the pooled pointer replaces it. Clearing the flag
    // ahead of the load keeps the destructor from freeing the copy twice if the load throws, and
    // from freeing the pooled string later.
    if (m_ownsName)
        std::free(const_cast<char*>(m_name));
    m_ownsName = false;
    m_name = Project::LoadPooled(ar);
    ar >> m_x >> m_y;
    m_maskName = m_parts.ReadSource(ar);
    m_inactiveName = m_parts.ReadSource(ar);
    m_activeName = m_parts.ReadSource(ar);
    m_clickSeq = ReadSeq(ar);
    m_inSeq = ReadSeq(ar);
    m_outSeq = ReadSeq(ar);
}
