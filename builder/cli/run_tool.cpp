/*
 * Turns the argument list into an exit code. Help requests and unknown names are answered first;
 * otherwise CLI11 parses into line and the chosen command runs on it. Exceptions from parsing or
 * running end here as a printed message and a code.
 */
#include "builder/cli/run_tool.h"

#include "builder/brand/brand_error.h"
#include "builder/cli/command_line.h"
#include "builder/cli/exit_codes.h"
#include "builder/cli/messages.h"
#include "builder/cli/tool_error.h"
#include "builder/cli/usage_check.h"

#include <CLI/CLI.hpp>
#include <exception>
#include <new>
#include <optional>

namespace setup_pack {

int RunTool(const std::vector<std::string>& arguments) {
    CLI::App app;
    CommandLine line;
    DeclareCommandLine(app, line);
    // Skips the program name, so arguments must hold at least that element; argv below keeps it,
    // as CLI11 expects.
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
        // Handlers are tried in order, so the broad std::exception one has to stay last.
        PrintError(error.what());
    } catch (const std::bad_alloc&) {
        PrintError("out of memory");
    } catch (const std::exception& error) {
        PrintError(error.what());
    }
    return kExitInputOutput;
}

} // namespace setup_pack
