#ifdef _WIN32
#include "serial_wait.h"

// Not supported on Windows: the serial transport polls the port briefly instead and relies on
// QSerialPort's ResourceError for unplug, which Windows reports reliably.
namespace hxdev {

SerialWaiter::SerialWaiter() = default;
SerialWaiter::~SerialWaiter() = default;
bool SerialWaiter::Supported() const { return false; }
unsigned SerialWaiter::Wait(intptr_t, int) { return 0; }
void SerialWaiter::Wake() {}

}  // namespace hxdev
#endif
