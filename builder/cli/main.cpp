// setup-pack: builds a setup executable from the launcher and its payload, and lists, verifies and
// extracts the payload of one already built.
#include "builder/brand/brand_error.h"
#include "builder/cli/command_line.h"
#include "builder/cli/exit_codes.h"
#include "builder/cli/host.h"
#include "builder/cli/messages.h"
#include "builder/cli/output_file.h"
#include "builder/cli/tool_error.h"
#include "builder/cli/usage_check.h"
#include "pack/crc32.h"

#include <CLI/CLI.hpp>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace {

// arguments[0] is the program's own name.
int Run(const std::vector<std::string>& arguments) {
    using namespace setup_pack;
    CLI::App app;
    CommandLine line;
    DeclareCommandLine(app, line);
    if (std::optional<int> answered = AnswerHelpOrUnknownNames(
            app, std::vector<std::string>(arguments.begin() + 1, arguments.end()))) {
        return *answered;
    }
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    try {
        app.parse(int(argv.size()), argv.data());
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == 0) {
            return app.exit(error); // --help or --version
        }
        PrintError(error.what());
        return kExitUsage;
    }
    try {
        return RunChosenCommand(line);
    } catch (const brand::BrandArgumentError& error) {
        PrintError(error.what());
        return kExitUsage;
    } catch (const ToolError& error) {
        PrintError(error.what());
    } catch (const std::bad_alloc&) {
        PrintError("out of memory");
    } catch (const std::exception& error) {
        PrintError(error.what());
    }
    return kExitInputOutput;
}

int Main(const std::vector<std::string>& arguments) {
    InitCrc32Table();
    setup_pack::ShareOneHeapAmongThreads();
    setup_pack::RemovePendingFileOnInterrupt();
    int exitCode = Run(arguments);
    setup_pack::BlockInterruptsFromHereOn();
    return exitCode;
}

} // namespace

#ifdef _WIN32
// Linked with -municode: the arguments arrive as UTF-16, whatever the system's code page.
int wmain(int argc, wchar_t** argv) {
    return Main(setup_pack::ArgumentsText(argc, argv));
}
#else
int main(int argc, char** argv) {
    return Main(std::vector<std::string>(argv, argv + argc));
}
#endif
