// Keeps the screen on while the realtime stream or a recording runs: the desktop's screen-saver inhibit over
// D-Bus where a session bus offers it, the system calls on Windows, otherwise nothing. Tests
// install a recording double.
#pragma once

#include <cstdint>

// Execution state bits of the platform's call (values kept so callers read alike).
enum : uint32_t { HX_ES_SYSTEM_REQUIRED = 0x1,
                  HX_ES_DISPLAY_REQUIRED = 0x2,
                  HX_ES_CONTINUOUS = 0x80000000u };

class IKeepAwake {
public:
    virtual ~IKeepAwake() = default;
    virtual void SetScreenSaverActive(bool active) = 0;
    // HX_ES_CONTINUOUS with DISPLAY/SYSTEM_REQUIRED keeps the display on until a call with
    // HX_ES_CONTINUOUS alone.
    virtual void SetExecutionState(uint32_t flags) = 0;
};

IKeepAwake& KeepAwake();
// Installs a double (null restores the platform's); returns the previous override.
IKeepAwake* SetKeepAwake(IKeepAwake* keepAwake);
