// The import tool's end of its channel to the setup process: questions, messages and the
// cancel notice go out as events through the dispatcher "ProcessSetupStatusDispatcher", and
// the answers come back through the same dispatcher to HandleEvent.
//
// Blocks, 8-bit texts zero-terminated inside their fields (longer texts are cut):
//   question (672): text key 0..575, button labels at 576, 608 and 640, 32 bytes each;
//   message (672): text key 0..575, short text key 576..671;
//   text question (672): text key 0..671.
// An answer is awaited while the setup process is connected; when it is gone (or was never
// there), or the run is asked to end (EndRequest.h), the question counts as answered no (1), and
// PeerLost tells so.
#pragma once

#include "commonobject/CommonObjectBase.h"
#include "core/KwString.h"

class SetupStatusClient : public CommonObjectBase {
public:
    static constexpr const char* kDispatcher = "ProcessSetupStatusDispatcher";
    static constexpr int kBlockSize = 672;
    static constexpr int kNo = 1;

    SetupStatusClient();
    ~SetupStatusClient() override;

    bool HandleEvent(COEvent* e) override;

    int Ask(const char* text, const char* button1, const char* button2, const char* button3);
    int ShowMessage(const char* text, const char* shortText);
    KwString AskText(const char* text);
    void SendCancel();
    // Sends a status event of the run to setup (no answer is awaited).
    void Send(unsigned code, void* data, int length);
    bool PeerLost() const { return m_peerLost; }

private:
    // Sends the block and waits until `answered` holds or the setup process is gone.
    template <typename Answered>
    void SendAndWait(unsigned code, void* block, Answered answered);
    bool SetupConnected();

    int m_answer = -1;
    KwString m_textAnswer;
    bool m_peerLost = false;
};
