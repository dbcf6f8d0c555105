/*
 * Hands the command line to the application object, whose result becomes the exit code.
 */
#include "qmx_halvex8k_tool_app.h"

int main(int argc, char** argv)
{
    CQMX_Halvex8K_ToolApp app;
    return app.Run(argc, argv);
}
