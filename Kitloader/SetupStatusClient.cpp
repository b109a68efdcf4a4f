#include "SetupStatusClient.h"

#include "COProcDispatcher.h"
#include "EndRequest.h"
#include "commonobject/CommonObjectEventManager.h"
#include "core/Util.h"

#include <cstring>

namespace {

// The event manager of the tool's events: one, with no page, for the rest of the process.
void EnsureEventManager()
{
    static CommonObjectEventManager* manager = new CommonObjectEventManager(nullptr);
    (void)manager;
}

// Copies the text into its field, cut to leave room for the zero.
void PutText(char* block, int offset, int size, const char* text)
{
    if (text)
        std::strncpy(block + offset, text, static_cast<size_t>(size - 1));
}

} // namespace

SetupStatusClient::SetupStatusClient()
{
    EnsureEventManager();
    // The dispatcher stays for the rest of the process; this process keeps its pointer.
    static COProcDispatcher* dispatcher = nullptr;
    if (!CommonObjectEventManager::staticGetDispatcher(kDispatcher))
        dispatcher = new COProcDispatcher(kDispatcher);
    (void)dispatcher;
    Request(kDispatcher);
}

SetupStatusClient::~SetupStatusClient()
{
    Unrequest(kDispatcher);
}

bool SetupStatusClient::HandleEvent(COEvent* e)
{
    if (e->code == EVT_KITLDR_ANSWER) {
        m_answer = static_cast<int>(e->data);
        return true;
    }
    if (e->code == EVT_KITLDR_TEXTANSWER) {
        // Only as much as the event carries, and never more than a text question's field.
        const char* text = static_cast<const char*>(e->Pointer());
        size_t limit = e->length > 0 ? std::min<size_t>(static_cast<size_t>(e->length), kBlockSize - 1) : 0;
        m_textAnswer = text && limit ? KwString(text, static_cast<int>(strnlen(text, limit))) : KwString();
        return true;
    }
    return CommonObjectBase::HandleEvent(e);
}

bool SetupStatusClient::SetupConnected()
{
    COProcDispatcher* dispatcher = COProcDispatcher::Find(kDispatcher);
    // A dispatcher of this process alone (no cross-process one) has its receivers right here.
    return !dispatcher || dispatcher->HasPeer();
}

void SetupStatusClient::Send(unsigned code, void* data, int length)
{
    CommonObjectEventManager::staticSendEvent(0, CommonObjectEventManager::staticGetDispatcher(kDispatcher), code, data,
        length, 0);
}

template <typename Answered>
void SetupStatusClient::SendAndWait(unsigned code, void* block, Answered answered)
{
    if (m_peerLost || !SetupConnected() || EndRequest::Signal()) {
        m_peerLost = true;
        return;
    }
    Send(code, block, kBlockSize);
    while (!answered()) {
        utilSleep(300);
        CommonObjectEventManager::staticDispatchEvents(0);
        // A run asked to end waits no longer than a run whose setup is gone: both cancel.
        if (!answered() && (!SetupConnected() || EndRequest::Signal())) {
            m_peerLost = true;
            return;
        }
    }
}

int SetupStatusClient::Ask(const char* text, const char* button1, const char* button2, const char* button3)
{
    char block[kBlockSize] = {};
    PutText(block, 0, 576, text);
    PutText(block, 576, 32, button1);
    PutText(block, 608, 32, button2);
    PutText(block, 640, 32, button3);
    m_answer = -1;
    SendAndWait(EVT_KITLDR_QUESTION, block, [this] { return m_answer != -1; });
    return m_peerLost ? kNo : m_answer;
}

int SetupStatusClient::ShowMessage(const char* text, const char* shortText)
{
    char block[kBlockSize] = {};
    PutText(block, 0, 576, text);
    PutText(block, 576, 96, shortText);
    m_answer = -1;
    SendAndWait(EVT_KITLDR_MESSAGE, block, [this] { return m_answer != -1; });
    return m_peerLost ? kNo : m_answer;
}

KwString SetupStatusClient::AskText(const char* text)
{
    char block[kBlockSize] = {};
    PutText(block, 0, kBlockSize, text);
    m_textAnswer.Empty();
    SendAndWait(EVT_KITLDR_TEXTQUESTION, block, [this] { return !m_textAnswer.IsEmpty(); });
    return m_peerLost ? KwString() : m_textAnswer;
}

void SetupStatusClient::SendCancel()
{
    Send(EVT_KITLDR_CANCEL, nullptr, 0);
    utilSleep(500);
}
