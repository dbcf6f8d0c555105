// The benches' Python baselines: the interpreter that has numpy, and one run of a script that
// prints a JSON object with its own "seconds".
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace hxbench {

// The interpreter that has numpy (python3 on the path, else the system's), or empty.
inline const std::string& NumpyPython()
{
    static const std::string python = [] {
        for (const char* p : {"python3", "/usr/bin/python3"})
            if (std::system((std::string(p) + " -c 'import numpy' >/dev/null 2>&1").c_str()) == 0) return std::string(p);
        return std::string();
    }();
    return python;
}

// Runs a Python script that prints a JSON object with "seconds"; returns them, or < 0 with
// *why set when it cannot run. json (may be null) receives the whole output.
inline double RunPythonOnce(const std::string& python, const std::string& script, const std::string& args,
                            std::string* why, std::string* json = nullptr)
{
    if (!std::filesystem::exists(script) || std::system((python + " -c pass >/dev/null 2>&1").c_str()) != 0) {
        *why = "python3 or the Python script is missing";
        return -1.0;
    }
    const std::string command = python + " " + script + " " + args;
    std::string text;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
        pclose(p);
    }
    if (json) *json = text;
    const size_t at = text.find("\"seconds\": ");
    if (at == std::string::npos) {
        *why = "no result from the Python script";
        return -1.0;
    }
    return std::strtod(text.c_str() + at + 11, nullptr);
}

}  // namespace hxbench
