// The halvex8k command line: port listing and parameter read/write, through the same library
// calls as the main window's connect and disconnect and the parameter page's buttons.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// Exit codes.
constexpr int CLI_OK = 0;
constexpr int CLI_USAGE = 1;
constexpr int CLI_PORT_ERROR = 2;      // no such port, permission denied, open failed
constexpr int CLI_NO_ANSWER = 3;       // the module did not answer
constexpr int CLI_WRITE_REFUSED = 4;   // the module refused the parameter write
constexpr int CLI_FILE_ERROR = 5;      // parameter file missing, malformed, not writable

// args excludes the program name. Results go to out, errors (one line each) to err.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The port number for a name ("ttyUSB0", "COM3") or a device path ("/dev/pts/3"); 0 with a
// text when there is no such port.
int ResolveCliPort(const std::string& port, std::string* error);
