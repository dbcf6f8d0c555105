// The bash completion of halvex8k, written from the sub-commands' own syntax (the build
// generates the installed script with it), so it offers exactly the words and options the
// parser accepts. Option values: ports for --port, the usual rates for --baud, folders for a
// DIR, files for FILE, OUT and *.xml values (an option's own file pattern first: capture
// files *.dat), the words of a choice ("en|zh"); positionals: their file pattern (images
// *.bin, capture files *.dat). Ports: stable names first, each device once, ptys by number.
#pragma once

#include <string>

std::string BashCompletionScript();
