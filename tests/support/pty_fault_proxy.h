// A faulty serial line between the tool and a module on a pseudo-terminal: the tool opens the
// proxy's own pty, the proxy talks to the module's (the simulator's pty server) and passes
// the bytes on in both directions, dropping, duplicating, corrupting or delaying them, or
// hanging up once a chosen number of bytes has passed. Faults are random but seeded, so a
// failing run can be repeated.
//
//   hxsim::PtySimulatorServer module;  module.Start(&error);
//   hxtest::PtyFaultProxy line(module.DevicePath(), seed);
//   line.SetFaults(hxtest::ToTool, {.corruptRate = 0.001});
//   line.Start(&error);
//   ... halvex8k --port line.DevicePath() ...
//
// POSIX only (Start fails elsewhere).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hxtest {

enum ProxyDirection { ToModule = 0,
                      ToTool = 1 };

struct ProxyFaults {
    double dropRate = 0;  // probability that a byte is lost
    double duplicateRate = 0;  // probability that a byte arrives twice
    double corruptRate = 0;  // probability that a byte arrives with one bit flipped
    int delayMs = 0;  // every byte is held back this long
    int64_t hangUpAtByte = -1;  // the line goes once this many bytes have passed this way
};

class PtyFaultProxy {
public:
    PtyFaultProxy(std::string modulePath, uint32_t seed = 1);
    ~PtyFaultProxy();  // Stop()
    PtyFaultProxy(const PtyFaultProxy&) = delete;
    PtyFaultProxy& operator=(const PtyFaultProxy&) = delete;

    // Faults and rewrites may be set before Start or while it runs.
    void SetFaults(ProxyDirection direction, const ProxyFaults& faults);
    // Called with each chunk read in direction before the faults apply; it may change the chunk
    // (a test's one answer altered) and returns false to hang up after what is left of it.
    using Rewrite = std::function<bool(std::vector<uint8_t>& chunk)>;
    void SetRewrite(ProxyDirection direction, Rewrite rewrite);

    bool Start(std::string* error);
    void Stop();
    std::string DevicePath() const;  // the tool's side
    // True once a hang-up fault has ended the line (the tool then sees its port vanish).
    bool HungUp() const;
    // Bytes read from the sender in direction so far.
    uint64_t Passed(ProxyDirection direction) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace hxtest
