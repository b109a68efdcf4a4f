// A device of the media control interface, one method per command. Every method first checks
// that a device is open (except Open, Sysinfo and SendCommand); with none it logs
// "Mci::<method> - Device not open!" on "VivletDLL_MCI" and answers 0. Otherwise it sends the
// command, keeps its result as the last error and reports an error through OnMciError.
#pragma once

#include "win32/Mci.h"

class Mci {
public:
    static constexpr WORD kNoDevice = 0xFFFF;

    Mci() = default;
    virtual ~Mci() = default;
    Mci(const Mci&) = delete;
    Mci& operator=(const Mci&) = delete;

    // The default logs "Mci::<command> - MCI Error: <text>" on "VivletDLL_MCI".
    virtual void OnMciError(const char* command, unsigned long error, char* text);

    // The device type by id in the low word and its index in the high word, shareable.
    MCIERROR Open(WORD typeId, WORD index);
    // The device counts as closed afterwards, even when the command fails.
    MCIERROR Close();
    MCIERROR Break(int key, HWND window);
    MCIERROR Copy();
    MCIERROR Cue();
    MCIERROR Cut();
    MCIERROR Delete();
    MCIERROR Paste();
    MCIERROR Pause();
    MCIERROR Put();
    MCIERROR Realize();
    MCIERROR Resume();
    MCIERROR Spin();
    MCIERROR Stop();
    MCIERROR Escape(const char* command);
    MCIERROR Freeze(const RECT* rectangle);
    MCIERROR Unfreeze(const RECT* rectangle);
    DWORD GetDevCaps(DWORD item);
    MCIERROR Info(DWORD flags, char* buffer, DWORD size);
    MCIERROR Load(const char* file);
    MCIERROR Save(const char* file);
    // From and to unless -1; a notice to the window when one is given.
    MCIERROR Play(DWORD from, DWORD to, HWND notify);
    MCIERROR Record(DWORD from, DWORD to, DWORD flags);
    MCIERROR Seek(DWORD to, DWORD flags);
    MCIERROR Set(DWORD timeFormat, DWORD audio, DWORD flags);
    MCIERROR Set(DWORD timeFormat);
    DWORD Status(DWORD item, DWORD track);
    MCIERROR Step(DWORD frames, DWORD flags);
    MCIERROR Sysinfo(DWORD number, char* buffer, DWORD size, DWORD flags);
    MCIERROR Update(const RECT* rectangle, HDC dc);
    MCIERROR Where(RECT* rectangle, DWORD flags);
    // The window and its text when given, the show state unless -1.
    MCIERROR Window(HWND window, int show, const char* text);
    MCIERROR SendCommand(UINT message, DWORD_PTR flags, DWORD_PTR parameters);

    WORD GetDeviceId() const { return m_deviceId; }
    MCIERROR GetLastError() const { return m_lastError; }
    const char* GetErrorText() const { return m_errorText; }

private:
    // Sends to the open device; with none, logs and answers 0.
    MCIERROR Send(const char* command, UINT message, DWORD_PTR flags, void* parameters);
    MCIERROR Report(const char* command, MCIERROR error);

    WORD m_deviceId = kNoDevice;
    MCIERROR m_lastError = 0;
    char m_errorText[128] = {};
};
