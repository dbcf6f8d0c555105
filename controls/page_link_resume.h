// What a page does when the main window reconnects after a lost link: it says what it was
// running when the link went, and picks it up again once the normal connect sequence has run.
// The main window resumes the visible page only.
#pragma once

class IPageLinkResume {
public:
    virtual ~IPageLinkResume() = default;
    // Any thread (asked when the device library reports the lost link, before the page's own
    // worker can notice and stop): true while the page runs something it can resume (the
    // realtime stream, a recording).
    virtual bool ResumableWorkRunning() const = 0;
    // UI thread, after the reconnect's connect sequence succeeded: resume (a recording goes on
    // in a new slice).
    virtual void ResumeAfterReconnect() = 0;
    // What is resumed, for the log: "realtime stream", "recording".
    virtual const char* ResumeActivityName() const = 0;
};
