/*
 * Wraps MCI device commands so that each method fills a zeroed parameter block, derives the flags
 * from its arguments and passes both on. Commands for the open device go through Send, which drops
 * them when m_deviceId is kNoDevice; Open, Sysinfo and SendCommand call the system directly.
 * Results of commands that were issued end in Report, which stores them and calls the virtual
 * OnMciError on failure. Open must succeed before the device commands have an effect, and after
 * Close the object can be opened again.
 */
#include "runtime/Mci.h"

#include "QXDebugMonitor.h"

#include <cstring>

namespace {
constexpr const char* kChannel = "VivletDLL_MCI";
}

// An override can already read the failing code through GetLastError, since Report stores it
// before calling here.
void Mci::OnMciError(const char* command, unsigned long, char* text)
{
    QXDebugMonitor(kChannel, "Mci::%s - MCI Error: %s\n", command, text);
}

MCIERROR Mci::Report(const char* command, MCIERROR error)
{
    // Stored on success too, so a good command resets the last error to 0. The text is written
    // only on failure and keeps the previous error's words after a success.
    m_lastError = error;
    if (error) {
        mciGetErrorString(error, m_errorText, sizeof m_errorText);
        OnMciError(command, error, m_errorText);
    }
    return error;
}

MCIERROR Mci::Send(const char* command, UINT message, DWORD_PTR flags, void* parameters)
{
    // A command dropped here never reaches Report, so m_lastError keeps its value and the 0
    // returned looks like success to the caller.
    if (m_deviceId == kNoDevice) {
        if (!std::strcmp(command, "Paste"))
            QXDebugMonitor(kChannel, "Paste - Device not open!");
        else
            QXDebugMonitor(kChannel, "Mci::%s - Device not open!", command);
        return 0;
    }
    return Report(command, mciSendCommand(m_deviceId, message, flags, reinterpret_cast<DWORD_PTR>(parameters)));
}

MCIERROR Mci::Open(WORD typeId, WORD index)
{
    // A second Open keeps the current device, because replacing the id would lose the handle
    // needed to close it.
    if (m_deviceId != kNoDevice) {
        QXDebugMonitor(kChannel, "Mci::Open - Device already opened!");
        return 0;
    }
    MCI_OPEN_PARMS open {};
    // With MCI_OPEN_TYPE_ID the system reads this pointer as a number, not as a string. Type
    // 0x0204 with index 1 gives 0x00010204.
    open.lpstrDeviceType = reinterpret_cast<LPCSTR>(static_cast<DWORD_PTR>(typeId | (DWORD(index) << 16)));
    MCIERROR error = mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID | MCI_OPEN_SHAREABLE,
        reinterpret_cast<DWORD_PTR>(&open));
    // The id is taken only on success, so a failed Open leaves kNoDevice in place and can be tried
    // again.
    if (!error)
        m_deviceId = static_cast<WORD>(open.wDeviceID);
    return Report("Open", error);
}

MCIERROR Mci::Close()
{
    MCI_GENERIC_PARMS close {};
    // MCI_WAIT holds the call until the close is done, before the id is forgotten.
    MCIERROR error = Send("Close", MCI_CLOSE, MCI_WAIT, &close);
    m_deviceId = kNoDevice;
    return error;
}

MCIERROR Mci::Break(int key, HWND window)
{
    MCI_BREAK_PARMS parameters {};
    parameters.nVirtKey = key;
    parameters.hwndBreak = window;
    // Key 0 switches the break key off instead of setting one, and a null window leaves hwndBreak
    // unused.
    DWORD flags = (key ? MCI_BREAK_KEY : MCI_BREAK_OFF) | (window ? MCI_BREAK_HWND : 0);
    return Send("Break", MCI_BREAK, flags, &parameters);
}

// Commands that need neither flags nor fields of their own. The method name also becomes the log
// name, and the text "Paste" is what Send compares for its special message.
#define VIVLET_MCI_PLAIN(Name, message)                                                            \
    MCIERROR Mci::Name()                                                                          \
    {                                                                                             \
        MCI_GENERIC_PARMS parameters {};                                                          \
        return Send(#Name, message, 0, &parameters);                                              \
    }
VIVLET_MCI_PLAIN(Copy, MCI_COPY)
VIVLET_MCI_PLAIN(Cue, MCI_CUE)
VIVLET_MCI_PLAIN(Cut, MCI_CUT)
VIVLET_MCI_PLAIN(Delete, MCI_DELETE)
VIVLET_MCI_PLAIN(Paste, MCI_PASTE)
VIVLET_MCI_PLAIN(Pause, MCI_PAUSE)
VIVLET_MCI_PLAIN(Put, MCI_PUT)
VIVLET_MCI_PLAIN(Realize, MCI_REALIZE)
VIVLET_MCI_PLAIN(Resume, MCI_RESUME)
VIVLET_MCI_PLAIN(Spin, MCI_SPIN)
VIVLET_MCI_PLAIN(Stop, MCI_STOP)
#undef VIVLET_MCI_PLAIN

MCIERROR Mci::Escape(const char* command)
{
    // The string is passed by pointer, so it must stay valid during the call.
    MCI_VD_ESCAPE_PARMS parameters {};
    parameters.lpstrCommand = command;
    return Send("Escape", MCI_ESCAPE, MCI_VD_ESCAPE_STRING, &parameters);
}

MCIERROR Mci::Freeze(const RECT* rectangle)
{
    MCI_RECT_PARMS parameters {};
    if (rectangle)
        parameters.rc = *rectangle;
    // The rectangle counts only when MCI_OVLY_RECT is set; for null the zeroed one is sent without
    // the flag and is not read as an empty area.
    return Send("Freeze", MCI_FREEZE, rectangle ? MCI_OVLY_RECT : 0, &parameters);
}

MCIERROR Mci::Unfreeze(const RECT* rectangle)
{
    MCI_RECT_PARMS parameters {};
    if (rectangle)
        parameters.rc = *rectangle;
    return Send("Unfreeze", MCI_UNFREEZE, rectangle ? MCI_OVLY_RECT : 0, &parameters);
}

DWORD Mci::GetDevCaps(DWORD item)
{
    MCI_GETDEVCAPS_PARMS parameters {};
    parameters.dwItem = item;
    // The result of Send is dropped. With no device open the zeroed block is untouched and the
    // answer is 0, which a real capability can also give.
    Send("GetDevCaps", MCI_GETDEVCAPS, MCI_GETDEVCAPS_ITEM, &parameters);
    return parameters.dwReturn;
}

MCIERROR Mci::Info(DWORD flags, char* buffer, DWORD size)
{
    MCI_INFO_PARMS parameters {};
    // The device writes into the caller's buffer, which stays unchanged when no device is open.
    parameters.lpstrReturn = buffer;
    parameters.dwRetSize = size;
    return Send("Info", MCI_INFO, flags, &parameters);
}

MCIERROR Mci::Load(const char* file)
{
    MCI_LOAD_PARMS parameters {};
    parameters.lpfilename = file;
    // A null file sends the command without a name, and Save does the same.
    return Send("Load", MCI_LOAD, file ? MCI_LOAD_FILE : 0, &parameters);
}

MCIERROR Mci::Save(const char* file)
{
    MCI_SAVE_PARMS parameters {};
    parameters.lpfilename = file;
    return Send("Save", MCI_SAVE, file ? MCI_SAVE_FILE : 0, &parameters);
}

MCIERROR Mci::Play(DWORD from, DWORD to, HWND notify)
{
    MCI_PLAY_PARMS parameters {};
    parameters.dwCallback = reinterpret_cast<DWORD_PTR>(notify);
    parameters.dwFrom = from;
    parameters.dwTo = to;
    // The sentinel is -1 because 0 is a valid position: Play(0, -1, nullptr) sets MCI_FROM alone.
    // Without MCI_WAIT the call does not wait for the end; the notify window learns of it by
    // message.
    DWORD flags = (from != DWORD(-1) ? MCI_FROM : 0) | (to != DWORD(-1) ? MCI_TO : 0) | (notify ? MCI_NOTIFY : 0);
    return Send("Play", MCI_PLAY, flags, &parameters);
}

MCIERROR Mci::Record(DWORD from, DWORD to, DWORD flags)
{
    MCI_RECORD_PARMS parameters {};
    parameters.dwFrom = from;
    parameters.dwTo = to;
    // The range flags are added to those of the caller, who need not pass MCI_FROM or MCI_TO.
    flags |= (from != DWORD(-1) ? MCI_FROM : 0) | (to != DWORD(-1) ? MCI_TO : 0);
    return Send("Record", MCI_RECORD, flags, &parameters);
}

MCIERROR Mci::Seek(DWORD to, DWORD flags)
{
    MCI_SEEK_PARMS parameters {};
    parameters.dwTo = to;
    // A target of 0 adds no MCI_TO, so going to the start is asked for through the flags, as with
    // MCI_SEEK_TO_START.
    return Send("Seek", MCI_SEEK, flags | (to ? MCI_TO : 0), &parameters);
}

MCIERROR Mci::Set(DWORD timeFormat, DWORD audio, DWORD flags)
{
    MCI_SET_PARMS parameters {};
    parameters.dwTimeFormat = timeFormat;
    parameters.dwAudio = audio;
    // Both values are always filled in, but the device looks only at those the flags name, so the
    // caller must pass matching flags.
    return Send("Set", MCI_SET, flags, &parameters);
}

MCIERROR Mci::Set(DWORD timeFormat)
{
    return Set(timeFormat, 0, MCI_SET_TIME_FORMAT);
}

DWORD Mci::Status(DWORD item, DWORD track)
{
    MCI_STATUS_PARMS parameters {};
    parameters.dwItem = item;
    parameters.dwTrack = track;
    // Track 0 asks about the device as a whole. As in GetDevCaps, 0 comes back when no device is
    // open, so it does not prove a real reading.
    Send("Status", MCI_STATUS, MCI_STATUS_ITEM | (track ? MCI_TRACK : 0), &parameters);
    return static_cast<DWORD>(parameters.dwReturn);
}

MCIERROR Mci::Step(DWORD frames, DWORD flags)
{
    MCI_STEP_PARMS parameters {};
    parameters.dwFrames = frames;
    return Send("Step", MCI_STEP, flags, &parameters);
}

MCIERROR Mci::Sysinfo(DWORD number, char* buffer, DWORD size, DWORD flags)
{
    MCI_SYSINFO_PARMS parameters {};
    parameters.dwNumber = number;
    parameters.lpstrReturn = buffer;
    parameters.dwRetSize = size;
    // Asks about the system rather than one device, so it uses MCI_ALL_DEVICE_ID and works before
    // Open.
    return Report("Sysinfo", mciSendCommand(MCI_ALL_DEVICE_ID, MCI_SYSINFO, flags, reinterpret_cast<DWORD_PTR>(&parameters)));
}

MCIERROR Mci::Update(const RECT* rectangle, HDC dc)
{
    MCI_UPDATE_PARMS parameters {};
    if (rectangle)
        parameters.rc = *rectangle;
    parameters.hDC = dc;
    // Each flag follows its own argument, so a rectangle, a device context, both or neither can be
    // given.
    return Send("Update", MCI_UPDATE, (rectangle ? MCI_DGV_RECT : 0) | (dc ? MCI_DGV_UPDATE_HDC : 0), &parameters);
}

MCIERROR Mci::Where(RECT* rectangle, DWORD flags)
{
    MCI_RECT_PARMS parameters {};
    if (rectangle)
        parameters.rc = *rectangle;
    // The rectangle goes in and out. It is copied back only without an error; with no device open
    // Send answers 0 and the caller gets its own values back.
    MCIERROR error = Send("Where", MCI_WHERE, flags, &parameters);
    if (rectangle && !error)
        *rectangle = parameters.rc;
    return error;
}

MCIERROR Mci::Window(HWND window, int show, const char* text)
{
    MCI_WINDOW_PARMS parameters {};
    parameters.hWnd = window;
    parameters.nCmdShow = static_cast<UINT>(show);
    parameters.lpstrText = text;
    // The show state uses -1 for "leave alone" because 0 is SW_HIDE. An empty text still sets the
    // title, only null leaves it.
    DWORD flags = (window ? MCI_OVLY_WINDOW_HWND : 0) | (show != -1 ? MCI_OVLY_WINDOW_STATE : 0)
        | (text ? MCI_OVLY_WINDOW_SET_TEXT : 0);
    return Send("Window", MCI_WINDOW, flags, &parameters);
}

MCIERROR Mci::SendCommand(UINT message, DWORD_PTR flags, DWORD_PTR parameters)
{
    // There is no check for an open device here: with none, the id sent is kNoDevice and the
    // system's answer is reported like any other.
    return Report("SendCommand", mciSendCommand(m_deviceId, message, flags, parameters));
}
