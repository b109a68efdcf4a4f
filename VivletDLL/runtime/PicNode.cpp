/*
 * Ends a step of the node walk by putting a picture on the sequence. Both StartCycle methods
 * settle which picture it is, one from a stored reference and one by asking a project for a name,
 * and leave the time slice, current node and mirror state to PicNode::Show. The mirror flag comes
 * from a virtual call, so the M variants change that one answer and reuse the rest. Durations are
 * owned Values, evaluated anew for the sequence's page whenever a node is entered.
 */
#include "runtime/PicNode.h"

#include "runtime/ActiveObject.h"
#include "runtime/LiveScreen.h"
#include "runtime/NodeSequence.h"
#include "runtime/Project.h"
#include "runtime/Value.h"

#include "core/ArchiveOwnership.h"
#include "core/SchemaVersionRegistry.h"
#include "core/SimpString.h"
#include "imaging/ObjectPicture.h"
#include "pages/Page.h"

IMPLEMENT_ARCHIVED(PicNode, Node, 1)
IMPLEMENT_ARCHIVED(PicMNode, PicNode, 1)
IMPLEMENT_ARCHIVED(NamedPicNode, Node, 1)
IMPLEMENT_ARCHIVED(NamedPicMNode, NamedPicNode, 1)

short PicNode::s_schema = -1;
short PicMNode::s_schema = -1;
short NamedPicNode::s_schema = -1;
short NamedPicMNode::s_schema = -1;

namespace {
const SchemaVersionRegistry g_picSchema(&PicNode::s_schema);
const SchemaVersionRegistry g_picMSchema(&PicMNode::s_schema);
const SchemaVersionRegistry g_namedPicSchema(&NamedPicNode::s_schema);
const SchemaVersionRegistry g_namedPicMSchema(&NamedPicMNode::s_schema);
} // namespace

Picture* PicNode::Show(Node* node, NodeSequence* sequence, unsigned long time, Value* duration, Picture* picture,
    short mirror)
{
    uint32_t next = sequence->GetNextTime();
    sequence->SetSliceStart(next);
    if (duration) {
        // With a next time of 1000, a duration of 50 and a tick at 1030, the slice runs from 1000
        // to 1050; a duration of 0 would end it at 1030.
        int d = duration->GetValue(sequence->GetPage());
        // Slices follow each other from the last end, so a late tick skips slices instead of
        // stretching them; a duration of 0 ends the slice at the time given.
        sequence->SetNextTime(d ? next + static_cast<uint32_t>(d) : static_cast<uint32_t>(time));
    } else {
        // Without a Value the same start of 1000 gives an end of 1120.
        sequence->SetNextTime(next + kDefaultDuration);
    }
    sequence->SetCurrentNode(node);
    sequence->SetCurrentPicture(picture);
    // A missing picture or a bare mask gets -1 whatever the node asked for; otherwise the node's 0
    // or 1 goes through.
    sequence->SetMirror(!picture || picture->IsMaskOnly() ? -1 : mirror);
    return picture;
}

PicNode::PicNode(ObjectPicture* picture, Value* duration) : m_picture(picture), m_duration(duration)
{
}

PicNode::~PicNode()
{
    delete m_duration;
}

Picture* PicNode::StartCycle(NodeSequence* sequence, unsigned long time)
{
    return Show(this, sequence, time, m_duration, m_picture, GetMirrorFlag());
}

const char* PicNode::GetPicName()
{
    return m_picture ? m_picture->GetName() : nullptr;
}

void PicNode::Serialize(CArchive& ar)
{
    Node::Serialize(ar);
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 2, 2, 3);
    m_picture = static_cast<ObjectPicture*>(ArchiveOwnership::ReadReference(ar, "ObjectPicture"));
    m_duration = static_cast<Value*>(ArchiveOwnership::ReadOwned(ar, RUNTIME_CLASS(Value)));
}

void PicMNode::Serialize(CArchive& ar)
{
    // The whole PicNode record comes first and is followed by a version of this class's own, so
    // the record holds two versions that must be read in this order.
    PicNode::Serialize(ar);
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 1, 1, 2);
}

NamedPicNode::NamedPicNode(SimpString* name, Value* duration) : m_duration(duration)
{
    SetName(name);
}

NamedPicNode::~NamedPicNode()
{
    if (m_ownsName)
        delete m_name;
    delete m_duration;
}

void NamedPicNode::SetName(SimpString* name)
{
    // A name held before is not freed here. The constructor calls this while m_name is still null.
    m_name = name;
    m_ownsName = name && !name->IsShared();
}

Picture* NamedPicNode::StartCycle(NodeSequence* sequence, unsigned long time)
{
    Page* page = sequence->GetPage();
    ActiveObject* object = sequence->GetActiveObject();
    LiveScreen* screen = object ? object->GetScreen() : nullptr;
    // The page's project answers; a page that has none yet leaves it to the screen's.
    Project* project = page && page->GetProject() ? page->GetProject() : screen ? screen->GetProject() : nullptr;
    CString text = SimpString::Char(m_name, page, nullptr);
    // Without a project the picture is null, yet Show still runs: the slice keeps its duration and
    // the mirror state becomes -1.
    Picture* picture = project ? project->Pic(text, screen, 0) : nullptr;
    return PicNode::Show(this, sequence, time, m_duration, picture, GetMirrorFlag());
}

const char* NamedPicNode::GetPicName()
{
    // The text is kept in a member because the returned pointer refers to its buffer; it holds
    // until the next call replaces the text or the node goes.
    m_nameText = SimpString::Char(m_name, nullptr, nullptr);
    return m_nameText;
}

void NamedPicNode::Serialize(CArchive& ar)
{
    Node::Serialize(ar);
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 0, 1, 1);
    // A name reached by a back-reference is another holder's, or the load's.
    const SimpString::Held held = SimpString::ReadHeldSource(ar);
    m_name = held.source;
    m_ownsName = held.owned;
    m_duration = static_cast<Value*>(ArchiveOwnership::ReadOwned(ar, RUNTIME_CLASS(Value)));
}

void NamedPicMNode::Serialize(CArchive& ar)
{
    NamedPicNode::Serialize(ar);
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 0, 1, 1);
}
