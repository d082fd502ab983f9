#include "platform/ui/PaintDC.h"

CPaintDC::CPaintDC(CWnd* pWnd)
{
    RECT client{0, 0, 0, 0};
    if (pWnd)
        pWnd->GetClientRect(&client);
    m_hDC = CreateRecordingDC(client);
    m_ps.hdc = m_hDC;
    m_ps.fErase = TRUE;
    m_ps.rcPaint = client;
}

CPaintDC::~CPaintDC()
{
    DeleteRecordingDC(m_hDC);
}
