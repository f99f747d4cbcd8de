// setup-pack: builds a setup executable from the launcher and its payload, and lists, verifies and
// extracts the payload of one already built.
#include <CLI/CLI.hpp>
#include <exception>
#include <new>

#include "builder/cli/command_line.h"
#include "builder/cli/exit_codes.h"
#include "builder/cli/messages.h"
#include "builder/cli/output_file.h"
#include "builder/cli/tool_error.h"
#include "pack/crc32.h"

namespace {

int Run(int argc, char** argv) {
    using namespace setup_pack;
    CLI::App app;
    CommandLine line;
    DeclareCommandLine(app, line);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error) == 0 ? kExitOk : kExitUsage;
    }
    try {
        return RunChosenCommand(line);
    } catch (const ToolError& error) {
        PrintError(error.what());
    } catch (const std::bad_alloc&) {
        PrintError("out of memory");
    } catch (const std::exception& error) {
        PrintError(error.what());
    }
    return kExitInputOutput;
}

} // namespace

int main(int argc, char** argv) {
    InitCrc32Table();
    setup_pack::RemovePendingFileOnInterrupt();
    int exitCode = Run(argc, argv);
    setup_pack::IgnoreInterruptsFromHereOn();
    return exitCode;
}
