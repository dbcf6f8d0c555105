// Writes halvex8k's bash completion (from the command line's own syntax tables) to argv[1].
#include "cli/cli_completion.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: hx_completion_gen OUT\n");
        return 1;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << BashCompletionScript();
    out.close();
    return out ? 0 : 1;
}
