// The media control interface, as far as CD audio needs it: one device type, "cdaudio", over the
// process's CD drive (backends/CdDrive.h). A play with MCI_NOTIFY answers through MM_MCINOTIFY
// posted to the callback window: successful when it reaches its end, superseded by a later play,
// aborted by stop, pause or close, failure when the drive fails. The layer finds the end of a
// play by polling the drive on a timer of the thread that asked for the notice.
#pragma once

#include "win32/WinTypes.h"

typedef DWORD MCIERROR;
typedef UINT MCIDEVICEID;

#define MM_MCINOTIFY 0x3B9
#define MCI_NOTIFY_SUCCESSFUL 0x0001
#define MCI_NOTIFY_SUPERSEDED 0x0002
#define MCI_NOTIFY_ABORTED 0x0004
#define MCI_NOTIFY_FAILURE 0x0008

#define MCI_OPEN 0x0803
#define MCI_CLOSE 0x0804
#define MCI_ESCAPE 0x0805
#define MCI_PLAY 0x0806
#define MCI_SEEK 0x0807
#define MCI_STOP 0x0808
#define MCI_PAUSE 0x0809
#define MCI_INFO 0x080A
#define MCI_GETDEVCAPS 0x080B
#define MCI_SPIN 0x080C
#define MCI_SET 0x080D
#define MCI_STEP 0x080E
#define MCI_RECORD 0x080F
#define MCI_SYSINFO 0x0810
#define MCI_BREAK 0x0811
#define MCI_SAVE 0x0813
#define MCI_STATUS 0x0814
#define MCI_CUE 0x0830
#define MCI_REALIZE 0x0840
#define MCI_WINDOW 0x0841
#define MCI_PUT 0x0842
#define MCI_WHERE 0x0843
#define MCI_FREEZE 0x0844
#define MCI_UNFREEZE 0x0845
#define MCI_LOAD 0x0850
#define MCI_CUT 0x0851
#define MCI_COPY 0x0852
#define MCI_PASTE 0x0853
#define MCI_UPDATE 0x0854
#define MCI_RESUME 0x0855
#define MCI_DELETE 0x0856

#define MCI_ALL_DEVICE_ID (static_cast<MCIDEVICEID>(0xFFFF))

// Flags every command takes.
#define MCI_NOTIFY 0x00000001L
#define MCI_WAIT 0x00000002L
#define MCI_FROM 0x00000004L
#define MCI_TO 0x00000008L
#define MCI_TRACK 0x00000010L

#define MCI_OPEN_SHAREABLE 0x00000100L
#define MCI_OPEN_ELEMENT 0x00000200L
#define MCI_OPEN_ALIAS 0x00000400L
#define MCI_OPEN_TYPE_ID 0x00001000L
#define MCI_OPEN_TYPE 0x00002000L

#define MCI_SEEK_TO_START 0x00000100L
#define MCI_SEEK_TO_END 0x00000200L

#define MCI_STATUS_ITEM 0x00000100L
#define MCI_STATUS_START 0x00000200L
#define MCI_STATUS_LENGTH 0x00000001L
#define MCI_STATUS_POSITION 0x00000002L
#define MCI_STATUS_NUMBER_OF_TRACKS 0x00000003L
#define MCI_STATUS_MODE 0x00000004L
#define MCI_STATUS_MEDIA_PRESENT 0x00000005L
#define MCI_STATUS_TIME_FORMAT 0x00000006L
#define MCI_STATUS_READY 0x00000007L
#define MCI_STATUS_CURRENT_TRACK 0x00000008L
#define MCI_CDA_STATUS_TYPE_TRACK 0x00004001L
#define MCI_CDA_TRACK_AUDIO 1088
#define MCI_CDA_TRACK_OTHER 1089

#define MCI_MODE_NOT_READY 524
#define MCI_MODE_STOP 525
#define MCI_MODE_PLAY 526
#define MCI_MODE_RECORD 527
#define MCI_MODE_SEEK 528
#define MCI_MODE_PAUSE 529
#define MCI_MODE_OPEN 530

#define MCI_SET_DOOR_OPEN 0x00000100L
#define MCI_SET_DOOR_CLOSED 0x00000200L
#define MCI_SET_TIME_FORMAT 0x00000400L
#define MCI_SET_AUDIO 0x00000800L
#define MCI_SET_ON 0x00002000L
#define MCI_SET_OFF 0x00004000L

#define MCI_FORMAT_MILLISECONDS 0
#define MCI_FORMAT_MSF 2
#define MCI_FORMAT_TMSF 10

#define MCI_DEVTYPE_CD_AUDIO 516

#define MCI_BREAK_KEY 0x00000100L
#define MCI_BREAK_HWND 0x00000200L
#define MCI_BREAK_OFF 0x00000400L
#define MCI_INFO_PRODUCT 0x00000100L
#define MCI_GETDEVCAPS_ITEM 0x00000100L
#define MCI_GETDEVCAPS_CAN_RECORD 0x00000001L
#define MCI_GETDEVCAPS_HAS_AUDIO 0x00000002L
#define MCI_GETDEVCAPS_HAS_VIDEO 0x00000003L
#define MCI_GETDEVCAPS_DEVICE_TYPE 0x00000004L
#define MCI_GETDEVCAPS_USES_FILES 0x00000005L
#define MCI_GETDEVCAPS_COMPOUND_DEVICE 0x00000006L
#define MCI_GETDEVCAPS_CAN_EJECT 0x00000007L
#define MCI_GETDEVCAPS_CAN_PLAY 0x00000008L
#define MCI_GETDEVCAPS_CAN_SAVE 0x00000009L
#define MCI_SYSINFO_QUANTITY 0x00000100L
#define MCI_SYSINFO_OPEN 0x00000200L
#define MCI_SYSINFO_NAME 0x00000400L
#define MCI_LOAD_FILE 0x00000100L
#define MCI_SAVE_FILE 0x00000100L
#define MCI_VD_ESCAPE_STRING 0x00000100L
#define MCI_OVLY_RECT 0x00010000L
#define MCI_OVLY_WINDOW_HWND 0x00010000L
#define MCI_OVLY_WINDOW_STATE 0x00040000L
#define MCI_OVLY_WINDOW_SET_TEXT 0x00080000L
#define MCI_DGV_RECT 0x00010000L
#define MCI_DGV_UPDATE_HDC 0x00020000L

#define MCIERR_BASE 256
#define MCIERR_INVALID_DEVICE_ID (MCIERR_BASE + 1)
#define MCIERR_UNRECOGNIZED_COMMAND (MCIERR_BASE + 5)
#define MCIERR_HARDWARE (MCIERR_BASE + 6)
#define MCIERR_INVALID_DEVICE_NAME (MCIERR_BASE + 7)
#define MCIERR_OUT_OF_MEMORY (MCIERR_BASE + 8)
#define MCIERR_PARAM_OVERFLOW (MCIERR_BASE + 12)
#define MCIERR_MISSING_PARAMETER (MCIERR_BASE + 17)
#define MCIERR_UNSUPPORTED_FUNCTION (MCIERR_BASE + 18)
#define MCIERR_DEVICE_NOT_READY (MCIERR_BASE + 20)
#define MCIERR_OUTOFRANGE (MCIERR_BASE + 26)
#define MCIERR_FLAGS_NOT_COMPATIBLE (MCIERR_BASE + 28)
#define MCIERR_BAD_CONSTANT (MCIERR_BASE + 34)
#define MCIERR_BAD_TIME_FORMAT (MCIERR_BASE + 37)
#define MCIERR_NULL_PARAMETER_BLOCK (MCIERR_BASE + 41)
#define MCIERR_DEVICE_NOT_INSTALLED (MCIERR_BASE + 50)

#define MCI_MAKE_MSF(m, s, f) (static_cast<DWORD>(static_cast<BYTE>(m) | (static_cast<BYTE>(s) << 8) | (static_cast<DWORD>(static_cast<BYTE>(f)) << 16)))
#define MCI_MSF_MINUTE(msf) (static_cast<BYTE>(msf))
#define MCI_MSF_SECOND(msf) (static_cast<BYTE>(static_cast<WORD>(msf) >> 8))
#define MCI_MSF_FRAME(msf) (static_cast<BYTE>((msf) >> 16))
#define MCI_MAKE_TMSF(t, m, s, f) (static_cast<DWORD>(static_cast<BYTE>(t) | (static_cast<BYTE>(m) << 8) | (static_cast<DWORD>(static_cast<BYTE>(s)) << 16) | (static_cast<DWORD>(static_cast<BYTE>(f)) << 24)))
#define MCI_TMSF_TRACK(tmsf) (static_cast<BYTE>(tmsf))
#define MCI_TMSF_MINUTE(tmsf) (static_cast<BYTE>(static_cast<WORD>(tmsf) >> 8))
#define MCI_TMSF_SECOND(tmsf) (static_cast<BYTE>((tmsf) >> 16))
#define MCI_TMSF_FRAME(tmsf) (static_cast<BYTE>((tmsf) >> 24))

struct MCI_GENERIC_PARMS {
    DWORD_PTR dwCallback;
};
struct MCI_OPEN_PARMS {
    DWORD_PTR dwCallback;
    MCIDEVICEID wDeviceID;
    LPCSTR lpstrDeviceType;
    LPCSTR lpstrElementName;
    LPCSTR lpstrAlias;
};
struct MCI_PLAY_PARMS {
    DWORD_PTR dwCallback;
    DWORD dwFrom;
    DWORD dwTo;
};
typedef MCI_PLAY_PARMS MCI_RECORD_PARMS;
struct MCI_SEEK_PARMS {
    DWORD_PTR dwCallback;
    DWORD dwTo;
};
struct MCI_SET_PARMS {
    DWORD_PTR dwCallback;
    DWORD dwTimeFormat;
    DWORD dwAudio;
};
struct MCI_STATUS_PARMS {
    DWORD_PTR dwCallback;
    DWORD_PTR dwReturn;
    DWORD dwItem;
    DWORD dwTrack;
};
struct MCI_INFO_PARMS {
    DWORD_PTR dwCallback;
    LPSTR lpstrReturn;
    DWORD dwRetSize;
};
struct MCI_GETDEVCAPS_PARMS {
    DWORD_PTR dwCallback;
    DWORD dwReturn;
    DWORD dwItem;
};
struct MCI_SYSINFO_PARMS {
    DWORD_PTR dwCallback;
    LPSTR lpstrReturn;
    DWORD dwRetSize;
    DWORD dwNumber;
    UINT wDeviceType;
};
struct MCI_BREAK_PARMS {
    DWORD_PTR dwCallback;
    int nVirtKey;
    HWND hwndBreak;
};
struct MCI_LOAD_PARMS {
    DWORD_PTR dwCallback;
    LPCSTR lpfilename;
};
typedef MCI_LOAD_PARMS MCI_SAVE_PARMS;
struct MCI_STEP_PARMS {
    DWORD_PTR dwCallback;
    DWORD dwFrames;
};
struct MCI_VD_ESCAPE_PARMS {
    DWORD_PTR dwCallback;
    LPCSTR lpstrCommand;
};
struct MCI_RECT_PARMS {
    DWORD_PTR dwCallback;
    RECT rc;
};
struct MCI_UPDATE_PARMS {
    DWORD_PTR dwCallback;
    RECT rc;
    HDC hDC;
};
struct MCI_WINDOW_PARMS {
    DWORD_PTR dwCallback;
    HWND hWnd;
    UINT nCmdShow;
    LPCSTR lpstrText;
};

// Opens take the device type by id (MCI_DEVTYPE_CD_AUDIO) or by name ("cdaudio"); every other
// type is MCIERR_INVALID_DEVICE_NAME. Commands the CD-audio device lacks are
// MCIERR_UNSUPPORTED_FUNCTION; unknown messages MCIERR_UNRECOGNIZED_COMMAND.
MCIERROR mciSendCommand(MCIDEVICEID device, UINT message, DWORD_PTR flags, DWORD_PTR parameters);
MCIERROR mciSendCommandA(MCIDEVICEID device, UINT message, DWORD_PTR flags, DWORD_PTR parameters);
// The error's text, cut to size (with its terminator); FALSE for an unknown code.
BOOL mciGetErrorString(MCIERROR error, LPSTR text, UINT size);
BOOL mciGetErrorStringA(MCIERROR error, LPSTR text, UINT size);

// Looks at every pending play notice now and posts those that are due; the layer's timer calls it
// every 250 ms while a notice is pending.
void mciPollNotices();
