// Wave output over the process's audio backend. One device is open at a time. Blocks written to
// it play in order; a finished block is returned to its owner through the open callback
// (WOM_DONE) when waveOutPoll or waveOutReset finds it finished, on the thread that calls them.
// The device volume is a value of this process, never the system's mixer.
#pragma once

#include "win32/WinTypes.h"

VIVLET_DECLARE_HANDLE(HWAVEOUT);
typedef HWAVEOUT* LPHWAVEOUT;
typedef UINT MMRESULT;

#define MMSYSERR_NOERROR 0
#define MMSYSERR_ERROR 1
#define MMSYSERR_ALLOCATED 4
#define MMSYSERR_INVALHANDLE 5
#define MMSYSERR_NODRIVER 6
#define MMSYSERR_INVALPARAM 11
#define WAVERR_BADFORMAT 32
#define WAVERR_STILLPLAYING 33
#define WAVERR_UNPREPARED 34

#define WAVE_MAPPER (static_cast<UINT>(-1))
#define WAVE_FORMAT_PCM 1
#define WAVE_FORMAT_QUERY 0x0001
#define CALLBACK_NULL 0x00000000
#define CALLBACK_FUNCTION 0x00030000

#define WHDR_DONE 0x00000001
#define WHDR_PREPARED 0x00000002
#define WHDR_INQUEUE 0x00000010

#define WOM_OPEN 0x3BB
#define WOM_CLOSE 0x3BC
#define WOM_DONE 0x3BD

struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
typedef WAVEFORMATEX* LPWAVEFORMATEX;

struct WAVEHDR {
    LPSTR lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded;
    DWORD_PTR dwUser;
    DWORD dwFlags;
    DWORD dwLoops;
    WAVEHDR* lpNext;
    DWORD_PTR reserved;
};
typedef WAVEHDR* LPWAVEHDR;

typedef void(CALLBACK* LPWAVECALLBACK)(HWAVEOUT device, UINT message, DWORD_PTR instance, DWORD_PTR param1,
    DWORD_PTR param2);

// Only 8- and 16-bit PCM with one or two channels opens. With WAVE_FORMAT_QUERY nothing opens.
// When the chosen backend finds no device, the null device plays in its place (logged once).
MMRESULT waveOutOpen(LPHWAVEOUT device, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback,
    DWORD_PTR instance, DWORD flags);
// Refused with WAVERR_STILLPLAYING while blocks are queued.
MMRESULT waveOutClose(HWAVEOUT device);
MMRESULT waveOutPrepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size);
MMRESULT waveOutUnprepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size);
MMRESULT waveOutWrite(HWAVEOUT device, LPWAVEHDR header, UINT size);
// Returns every queued block at once, as finished.
MMRESULT waveOutReset(HWAVEOUT device);
MMRESULT waveOutRestart(HWAVEOUT device);
// Device 0 for the volume stands for the default device; the value is per process.
MMRESULT waveOutGetVolume(HWAVEOUT device, LPDWORD volume);
MMRESULT waveOutSetVolume(HWAVEOUT device, DWORD volume);

// Returns the blocks that have finished (WOM_DONE each, in order) and hands waiting ones to the
// backend. The result: milliseconds until the next block should finish, INFINITE when no block
// is queued or the device wakes its owner itself.
DWORD waveOutPoll(HWAVEOUT device);
// When the device finishes blocks before the time waveOutPoll foresaw, it posts this message to
// this window.
MMRESULT waveOutSetWakeWindow(HWAVEOUT device, HWND window, UINT message);
// The clock sound runs on, in milliseconds: timeGetTime, or a test device's own.
DWORD waveOutTime();
