/*
 * Shows progress in a modeless window whose progress calls also serve as its message loop. Create
 * disables the owner, builds the popup with its controls and files their handles in Dialogs(),
 * where the static window procedures look up their object. SetPos, OffsetPos, StepIt and
 * CheckCancelButton first empty the message queue, so a waiting Cancel click has set m_cancel
 * before the flag is read. Changes invalidate a control, and its next WM_PAINT draws it from the
 * current state. Use the dialog on the thread that created it, because PeekMessage sees that
 * thread's messages alone.
 */
#include "core/CProgressDlg.h"

#include "mfc/CFrameWnd.h"
#include "mfc/CWinApp.h"

#include "win32/Font.h"
#include "win32/Gdi.h"
#include "win32/Input.h"
#include "win32/MessageBox.h"
#include "win32/Messages.h"
#include "win32/Paint.h"
#include "win32/Window.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr char kDialogClass[] = "VivletProgressDialog";
constexpr char kControlClass[] = "VivletProgressControl";
constexpr int kWidth = 300, kHeight = 112;
constexpr COLORREF kFace = RGB(0xF0, 0xF0, 0xF0);
constexpr COLORREF kBarColour = RGB(0x30, 0x78, 0xD0);

struct Layout {
    int id;
    int x, y, width, height;
};
// Positions are relative to the dialog. The button is centred on kWidth: 110 + 80 + 110 = 300.
constexpr Layout kControls[] = {
    {CProgressDlg::kStatusId, 12, 10, 276, 18},
    {CProgressDlg::kPercentId, 12, 32, 276, 18},
    {CProgressDlg::kBarId, 12, 56, 276, 14},
    {IDCANCEL, 110, 80, 80, 24},
};

// The dialog each window (the dialog's own and its controls') belongs to.
std::map<HWND, CProgressDlg*>& Dialogs()
{
    // Built on first use, so the map exists whenever a caller needs it, even during static
    // initialisation.
    static std::map<HWND, CProgressDlg*> dialogs;
    return dialogs;
}

std::map<UINT, std::string>& Captions()
{
    static std::map<UINT, std::string> captions;
    return captions;
}

// Registers both window classes once per process. The procedures arrive as arguments because they
// are private to CProgressDlg and cannot be named here.
void RegisterClasses(WNDPROC dialog, WNDPROC control)
{
    static bool registered = false;
    if (registered)
        return;
    WNDCLASS wc{};
    wc.lpfnWndProc = dialog;
    wc.lpszClassName = kDialogClass;
    RegisterClass(&wc);
    wc.lpfnWndProc = control;
    wc.lpszClassName = kControlClass;
    RegisterClass(&wc);
    registered = true;
}

std::string TextOf(HWND hwnd)
{
    // Longer text is cut to 255 characters and the terminator.
    char text[256] = "";
    GetWindowText(hwnd, text, sizeof text);
    return text;
}

void Fill(HDC dc, const RECT& rect, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

} // namespace

CProgressDlg::CProgressDlg(UINT captionId) : m_captionId(captionId ? captionId : kDefaultCaptionId) { }

CProgressDlg::~CProgressDlg()
{
    if (m_hwnd && IsWindow(m_hwnd)) {
        // The owner is enabled before the window goes; while it is disabled, Windows would
        // activate some other window instead.
        EnableOwner();
        DestroyWindow(m_hwnd);
    }
    // WM_DESTROY clears the handles but leaves the map entries, so they are removed here;
    // otherwise a lookup could return a dead object.
    for (auto it = Dialogs().begin(); it != Dialogs().end();)
        it = it->second == this ? Dialogs().erase(it) : std::next(it);
}

void CProgressDlg::SetCaptionText(UINT id, const char* text)
{
    // Takes effect at the next Create, since the caption is read in OnInitDialog.
    Captions()[id] = text ? text : "";
}

int CProgressDlg::Create(CWnd* parent)
{
    if (m_hwnd)
        return 0;
    HWND owner = parent ? parent->m_hWnd : nullptr;
    if (!owner && AfxGetMainWnd())
        owner = AfxGetMainWnd()->m_hWnd;
    // Climbs to the outermost window, because disabling a child would leave the rest of its frame
    // usable.
    while (owner && GetParent(owner))
        owner = GetParent(owner);
    m_owner = owner;
    // An owner that someone else had disabled is not noted here, so closing the dialog leaves it
    // disabled.
    if (owner && IsWindowEnabled(owner)) {
        EnableWindow(owner, FALSE);
        m_disabledOwner = true;
    }
    RegisterClasses(DialogProc, ControlProc);
    int x = 100, y = 100;
    if (owner) {
        RECT rect{};
        GetWindowRect(owner, &rect);
        // Centres on the owner: left 40 and width 500 give 40 + (500 - 300) / 2 = 140. An owner
        // smaller than the dialog gives a negative offset, which max turns into 0.
        x = rect.left + std::max(0, int(rect.right - rect.left - kWidth) / 2);
        y = rect.top + std::max(0, int(rect.bottom - rect.top - kHeight) / 2);
    }
    m_hwnd = CreateWindowEx(0, kDialogClass, "", WS_POPUP | WS_CAPTION | WS_VISIBLE, x, y, kWidth, kHeight, owner,
        nullptr, nullptr, nullptr);
    if (!m_hwnd) {
        EnableOwner();
        return 0;
    }
    // Messages sent during CreateWindowEx arrive before this entry exists, which is why the
    // procedures test for a null dialog.
    Dialogs()[m_hwnd] = this;
    for (const Layout& c : kControls) {
        // For a child window the menu argument carries the control id.
        HWND control = CreateWindowEx(0, kControlClass, c.id == IDCANCEL ? "Cancel" : "", WS_CHILD | WS_VISIBLE, c.x,
            c.y, c.width, c.height, m_hwnd, reinterpret_cast<HMENU>(static_cast<intptr_t>(c.id)), nullptr, nullptr);
        Dialogs()[control] = this;
        (c.id == kStatusId ? m_status : c.id == kPercentId ? m_percent : c.id == kBarId ? m_bar : m_button) = control;
    }
    OnInitDialog();
    return 1;
}

void CProgressDlg::OnInitDialog()
{
    // The bar takes the range in the same 32-bit form as SetRange.
    m_position = m_lower;
    // The percentage line is not set here; it stays empty until the first position change.
    auto caption = Captions().find(m_captionId);
    SetWindowText(m_hwnd, caption == Captions().end() ? "" : caption->second.c_str());
    InvalidateRect(m_bar, nullptr, TRUE);
}

HWND CProgressDlg::GetControl(int id) const
{
    switch (id) {
    case kStatusId: return m_status;
    case kPercentId: return m_percent;
    case kBarId: return m_bar;
    case IDCANCEL: return m_button;
    default: return nullptr;
    }
}

void CProgressDlg::SetStatus(const char* text)
{
    if (!m_status)
        return;
    SetWindowText(m_status, text ? text : "");
    InvalidateRect(m_status, nullptr, TRUE);
}

void CProgressDlg::SetRange(int lower, int upper)
{
    m_lower = lower;
    m_upper = upper;
    // Bounds may be given in descending order; clamp needs them sorted, hence min and max.
    m_position = std::clamp(m_position, std::min(lower, upper), std::max(lower, upper));
    if (m_bar)
        InvalidateRect(m_bar, nullptr, TRUE);
}

int CProgressDlg::SetStep(int step)
{
    const int previous = m_step;
    m_step = step;
    return previous;
}

int CProgressDlg::SetPos(int position)
{
    PumpMessages();
    return MoveTo(position);
}

int CProgressDlg::OffsetPos(int delta)
{
    PumpMessages();
    // The position is read after pumping, as a handler may have moved it, and added in 64 bits so
    // that the sum cannot overflow before MoveTo clamps it.
    return MoveTo(static_cast<long long>(m_position) + delta);
}

int CProgressDlg::StepIt()
{
    PumpMessages();
    return MoveTo(static_cast<long long>(m_position) + m_step);
}

int CProgressDlg::CheckCancelButton()
{
    PumpMessages();
    // Several presses between two looks count as one.
    const bool cancel = m_cancel;
    m_cancel = false;
    return cancel ? 1 : 0;
}

int CProgressDlg::MoveTo(long long position)
{
    const int previous = m_position;
    m_position = static_cast<int>(
        std::clamp<long long>(position, std::min(m_lower, m_upper), std::max(m_lower, m_upper)));
    if (m_bar)
        InvalidateRect(m_bar, nullptr, TRUE);
    // Receives the unclamped position and limits the percentage itself.
    UpdatePercent(position);
    return previous;
}

// Computed in 64 bits and kept within 0 to 100; equal bounds mean done.
void CProgressDlg::UpdatePercent(long long position)
{
    if (!m_percent)
        return;
    const long long span = static_cast<long long>(m_upper) - m_lower;
    // With the range 20 to 70, position 45 gives 25 * 100 / 50 = 50. A descending range works too:
    // 100 to 0 at 25 gives -75 * 100 / -100 = 75. Fractions are cut off.
    long long percent = span == 0 ? 100 : (position - m_lower) * 100 / span;
    percent = std::clamp<long long>(percent, 0, 100);
    char text[16];
    std::snprintf(text, sizeof text, "%d%c", static_cast<int>(percent), '%');
    // Many small steps share a percentage; skipping equal text saves repainting.
    if (TextOf(m_percent) == text)
        return;
    SetWindowText(m_percent, text);
    InvalidateRect(m_percent, nullptr, TRUE);
}

void CProgressDlg::EnableOwner()
{
    if (m_disabledOwner && m_owner && IsWindow(m_owner))
        EnableWindow(m_owner, TRUE);
    // Clearing the flag makes a repeated call harmless: the destructor calls this, and then
    // WM_DESTROY does so again.
    m_disabledOwner = false;
}

bool CProgressDlg::IsDialogMessage(const MSG& msg)
{
    // Of also maps the controls to their dialog, so a key press counts whichever of its windows
    // receives it.
    if (!m_hwnd || msg.message != WM_KEYDOWN || Of(msg.hwnd) != this)
        return false;
    if (msg.wParam == VK_ESCAPE)
        OnCancel();
    else if (msg.wParam == VK_RETURN)
        OnOK();
    else
        return false;
    return true;
}

void CProgressDlg::PumpMessages()
{
    MSG msg;
    // The null window takes messages for all of the thread's windows, so handlers of the host's
    // other windows can run inside a progress call.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // The host's own loop ends the program.
        if (msg.message == WM_QUIT) {
            // PeekMessage has removed the quit message, so it is posted again with its exit code;
            // returning at once keeps this loop from fetching it again.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        if (IsDialogMessage(msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

CProgressDlg* CProgressDlg::Of(HWND hwnd)
{
    auto it = Dialogs().find(hwnd);
    return it == Dialogs().end() ? nullptr : it->second;
}

LRESULT CProgressDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CProgressDlg* dialog = Of(hwnd);
    switch (message) {
    case WM_COMMAND:
        if (dialog && LOWORD(wParam) == IDCANCEL)
            dialog->OnCancel();
        else if (dialog && LOWORD(wParam) == IDOK)
            dialog->OnOK();
        return 0;
    case WM_CLOSE:
        if (dialog)
            dialog->OnCancel();
        // Not passed to DefWindowProc, which would destroy the window; closing counts as Cancel
        // and the dialog stays open.
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        RECT client{};
        GetClientRect(hwnd, &client);
        Fill(dc, client, kFace);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_DESTROY:
        if (dialog) {
            dialog->EnableOwner();
            // Null handles make later status and position calls skip the window, and let Create
            // open a new one.
            dialog->m_hwnd = dialog->m_status = dialog->m_percent = dialog->m_bar = dialog->m_button = nullptr;
        }
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

LRESULT CProgressDlg::ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CProgressDlg* dialog = Of(hwnd);
    if (dialog && message == WM_PAINT) {
        dialog->PaintControl(hwnd);
        return 0;
    }
    // The button is a plain window, so its click is turned into the WM_COMMAND a real button would
    // send.
    if (dialog && message == WM_LBUTTONUP && hwnd == dialog->m_button && dialog->m_hwnd) {
        SendMessage(dialog->m_hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), reinterpret_cast<LPARAM>(hwnd));
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

void CProgressDlg::PaintControl(HWND hwnd)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    RECT client{};
    GetClientRect(hwnd, &client);
    Fill(dc, client, kFace);
    if (hwnd == m_bar) {
        const long long span = static_cast<long long>(m_upper) - m_lower;
        // Equal bounds fill the bar. In the range 0 to 200, position 50 is 0.25, or 69 of 276
        // pixels.
        double fraction = span == 0 ? 1.0 : double(static_cast<long long>(m_position) - m_lower) / double(span);
        fraction = std::clamp(fraction, 0.0, 1.0);
        RECT filled = client;
        filled.right = client.left + static_cast<LONG>((client.right - client.left) * fraction);
        Fill(dc, filled, kBarColour);
    } else {
        const std::string text = TextOf(hwnd);
        HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        // DT_NOPREFIX draws an ampersand in a status text as it is instead of underlining the next
        // letter.
        DrawText(dc, text.c_str(), -1, &client,
            (hwnd == m_button ? DT_CENTER : DT_LEFT) | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        // The previous font goes back before EndPaint releases the device context.
        SelectObject(dc, old);
    }
    EndPaint(hwnd, &paint);
}
