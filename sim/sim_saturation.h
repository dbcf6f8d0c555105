// The two-step saturation check: "prepare" arms it, a power cycle makes the module measure
// its installation at boot, and "start" then reports the outcome in a result frame.
#pragma once

namespace hxsim {

class SaturationCheck {
public:
    void Prepare()
    {
        m_armed = true;
        m_cycled = false;
    }
    void OnPowerCycle()
    {
        if (m_armed) m_cycled = true;
    }
    // True when prepared and power cycled since; the check is then used up.
    bool Start()
    {
        const bool ready = m_armed && m_cycled;
        if (ready) m_armed = m_cycled = false;
        return ready;
    }

private:
    bool m_armed = false;
    bool m_cycled = false;
};

}  // namespace hxsim
