// The realtime and capture pages' resume hooks over their public operations, so the main
// window resumes a stream or a recording after reconnecting without the pages knowing.
#pragma once

#include "controls/page_link_resume.h"

class CDataProcessDlg;
class CObjectInfoDlg;

class CRealtimeResumeHook : public IPageLinkResume {
public:
    explicit CRealtimeResumeHook(CObjectInfoDlg& page) : m_page(page) {}
    bool ResumableWorkRunning() const override;
    void ResumeAfterReconnect() override;
    const char* ResumeActivityName() const override { return "realtime stream"; }

private:
    CObjectInfoDlg& m_page;
};

// A recording resumes in new slice files; a replay is not a link's business.
class CCaptureResumeHook : public IPageLinkResume {
public:
    explicit CCaptureResumeHook(CDataProcessDlg& page) : m_page(page) {}
    bool ResumableWorkRunning() const override;
    void ResumeAfterReconnect() override;
    const char* ResumeActivityName() const override { return "recording"; }

private:
    CDataProcessDlg& m_page;
};
