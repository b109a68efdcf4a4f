// A modeless progress dialog for hosts that run a long operation on their user-interface thread:
// a status line, a percentage line, a progress bar and a Cancel button. Nothing inside the engine
// makes one. The dialog lays its controls out itself; its caption is a string the host registers
// under the caption's id. While it is open its owner window is disabled; each position change
// and each look at the Cancel button first works off the waiting messages, so the dialog keeps
// answering, and never waits for one.
#pragma once

#include "mfc/CString.h"
#include "win32/WinTypes.h"

class CWnd;

class CProgressDlg {
public:
    // The control ids of the status line, the percentage line and the bar.
    static constexpr int kStatusId = 1006;
    static constexpr int kPercentId = 1007;
    static constexpr int kBarId = 1008;
    static constexpr UINT kDefaultCaptionId = 1;

    // 0 keeps the default caption id 1.
    explicit CProgressDlg(UINT captionId = 0);
    // Enables the owner again when the dialog disabled it, and closes the window.
    virtual ~CProgressDlg();
    CProgressDlg(const CProgressDlg&) = delete;
    CProgressDlg& operator=(const CProgressDlg&) = delete;

    // Opens the dialog for the safe owner of parent (its top-level window; without parent the
    // application's main window), disabling that owner when it is enabled. 0 when no window
    // could be made (the owner is enabled again).
    int Create(CWnd* parent = nullptr);
    void SetStatus(const char* text);
    void SetRange(int lower, int upper);
    // The previous step.
    int SetStep(int step);
    // Each returns the bar's previous position.
    int SetPos(int position);
    int OffsetPos(int delta);
    int StepIt();
    // Whether Cancel was pressed since the last look; the flag is cleared.
    int CheckCancelButton();

    // The host's caption texts, by id; an id nobody registered gives an empty caption.
    static void SetCaptionText(UINT id, const char* text);

    HWND GetSafeHwnd() const { return m_hwnd; }
    // The control of that id (kStatusId, kPercentId, kBarId, or IDCANCEL for the button).
    HWND GetControl(int id) const;
    // The bar's range and position, as it shows them.
    int GetBarLower() const { return m_lower; }
    int GetBarUpper() const { return m_upper; }
    int GetBarPos() const { return m_position; }

protected:
    // Enter does not close the dialog.
    virtual void OnOK() {}
    // Cancel only notes the press.
    virtual void OnCancel() { m_cancel = true; }
    virtual void OnInitDialog();

private:
    static LRESULT DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static CProgressDlg* Of(HWND hwnd);
    void PumpMessages();
    // Enter and Escape on the dialog are its OK and Cancel; true when the message was one.
    bool IsDialogMessage(const MSG& msg);
    // Moves the bar to position (kept inside the range) and shows the percentage of position.
    int MoveTo(long long position);
    void UpdatePercent(long long position);
    void EnableOwner();
    void PaintControl(HWND hwnd);

    UINT m_captionId;
    int m_lower = 0;
    int m_upper = 100;
    int m_step = 1;
    int m_position = 0;
    bool m_cancel = false;
    bool m_disabledOwner = false;
    HWND m_owner = nullptr;
    HWND m_hwnd = nullptr;
    HWND m_status = nullptr;
    HWND m_percent = nullptr;
    HWND m_bar = nullptr;
    HWND m_button = nullptr;
};
