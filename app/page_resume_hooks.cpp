/*
 * Each hook answers from its page's current state and resumes through the page's own start call.
 */
#include "page_resume_hooks.h"

#include "capture/data_process_dlg.h"
#include "realtime/object_info_dlg.h"

bool CRealtimeResumeHook::ResumableWorkRunning() const { return m_page.IsRunning(); }

void CRealtimeResumeHook::ResumeAfterReconnect() { m_page.StartRealtime(); }

bool CCaptureResumeHook::ResumableWorkRunning() const { return m_page.IsCapturing() && !m_page.IsLoading(); }

void CCaptureResumeHook::ResumeAfterReconnect()
{
    // Does nothing while the page already reports capturing, loading or not.
    if (!m_page.IsCapturing()) m_page.StartNoiseScan();
}
