// What a page does when the main window reconnects after a lost link: it notes what it was
// running when the link went, and picks it up again once the normal connect sequence has run.
// The main window asks the visible page only.
#pragma once

class IPageLinkResume {
public:
    virtual ~IPageLinkResume() = default;
    // The link was lost while the page was visible, before its stop hooks run. True when it had
    // something running that it can resume (the realtime stream, a recording).
    virtual bool SuspendForLinkLoss() = 0;
    // The link is back and the connect sequence succeeded: resume (a recording goes on in a new
    // slice).
    virtual void ResumeAfterReconnect() = 0;
    // What is resumed, for the log: "realtime stream", "recording".
    virtual const char* ResumeActivityName() const = 0;
};
