#include "pages/OnButton.h"

#include "TraceLogStd.h"

OnButton::~OnButton() = default;

bool OnButton::IsWinChildPage()
{
    return false;
}

CPoint32 OnButton::GetWinChildPagePosition()
{
    return CPoint32{};
}

void OnButton::SetWinChildPagePosition(CPoint32)
{
    TraceLog(4).Format(-1, "OnButton::SetWinChildPagePosition: no child pages yet");
}

void OnButton::RegisterVisible()
{
    TraceLog(4).Format(-1, "OnButton::RegisterVisible: no button management yet");
}
