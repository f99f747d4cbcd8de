/*
 * Checks the raw arguments against the names declared on the CLI::App before anything is parsed.
 * Options ahead of the first word are held against the app itself, that word against its
 * subcommands, and what follows against the chosen subcommand's options. The first mismatch prints
 * an error, with a suggestion ranked by EditDistance, and yields kExitUsage. An empty result
 * passes the arguments on to the parser.
 */
#include "builder/cli/usage_check.h"

#include "builder/cli/exit_codes.h"
#include "builder/cli/messages.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <numeric>
#include <span>

namespace setup_pack {

namespace {

// Edits between two names, a swap of neighbours counting as one: the usual slips of typing.
std::size_t EditDistance(const std::string& a, const std::string& b) {
    // d[i][j] is the distance between the first i characters of a and the first j of b, so row 0
    // and column 0 are pure insertions or deletions.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) {
        d[i][0] = i;
    }
    std::iota(d[0].begin(), d[0].end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // A swap builds on the cell before both characters. For "lsit" against "list", d[3][3]
            // becomes d[1][1] + 1 = 1, where two substitutions would cost 2. The tests on i and j
            // keep the indexes in range.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

// The known name nearest to name, if one is near enough to be what was meant.
std::optional<std::string> Closest(const std::string& name, const std::vector<std::string>& known) {
    std::optional<std::string> best;
    std::size_t bestDistance = 3; // more edits than this is another word
    for (const std::string& candidate : known) {
        const std::size_t distance = EditDistance(name, candidate);
        // The edits must also be fewer than half the candidate's length: "list" is offered at
        // distance 1 but not 2, and a two-character option such as "-o" not even at 1. On a tie
        // the earlier candidate stays.
        if (distance < bestDistance && distance * 2 < candidate.size()) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

int RefuseUnknown(const std::string& what, const std::string& name,
                  const std::vector<std::string>& known, const std::string& whereToLook) {
    std::string message = "unknown " + what + " " + name;
    if (std::optional<std::string> closest = Closest(name, known)) {
        message += "; did you mean " + *closest + "?";
    } else {
        message += "; " + whereToLook;
    }
    PrintError(message);
    return kExitUsage;
}

std::vector<std::string> CommandNames(const CLI::App& app) {
    std::vector<std::string> names;
    // The filter that accepts everything is needed: without one, CLI11 lists only the subcommands
    // already parsed, and none have been yet.
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
        names.push_back(command->get_name());
    }
    return names;
}

std::vector<std::string> OptionNames(const CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::Option* option : app.get_options()) {
        for (const std::string& name : option->get_lnames()) {
            // CLI11 keeps names without their dashes; they are put back to compare with what was
            // typed.
            names.push_back("--" + name);
        }
        for (const std::string& name : option->get_snames()) {
            names.push_back("-" + name);
        }
    }
    return names;
}

// The option an argument names: "--name" up to any "=value", or "-x" (with a value joined to it);
// nothing for a value or a lone "-".
std::optional<std::string> OptionName(const std::string& argument) {
    if (argument.starts_with("--")) {
        // "--name=value" gives "--name"; without "=", find returns npos and the whole argument is
        // taken.
        return argument.substr(0, argument.find('='));
    }
    // A letter must follow the dash, so "-5" passes as a value, while "-ofile" gives "-o". The
    // cast keeps isalpha defined for negative chars.
    if (argument.size() >= 2 && argument[0] == '-' && std::isalpha((unsigned char)argument[1])) {
        return argument.substr(0, 2);
    }
    return std::nullopt;
}

std::optional<int> RefuseUnknownOptions(const CLI::App& command,
                                        std::span<const std::string> arguments,
                                        const std::string& whereToLook) {
    const std::vector<std::string> known = OptionNames(command);
    for (const std::string& argument : arguments) {
        // By convention what follows a bare "--" is positional, even when it starts with a dash.
        if (argument == "--") {
            break;
        }
        std::optional<std::string> name = OptionName(argument);
        if (name && std::find(known.begin(), known.end(), *name) == known.end()) {
            return RefuseUnknown("option", *name, known, whereToLook);
        }
    }
    return std::nullopt;
}

int AnswerHelp(const CLI::App& app, std::span<const std::string> topic) {
    if (topic.empty()) {
        std::cout << app.help();
        return kExitOk;
    }
    const CLI::App* command = nullptr;
    try {
        // Only the first word of the topic counts. An unknown name makes get_subcommand throw,
        // which leads to the suggestion.
        command = app.get_subcommand(topic[0]);
    } catch (const CLI::OptionNotFound&) {
        return RefuseUnknown("command", topic[0], CommandNames(app),
                             std::string(kToolName) + " help lists the commands");
    }
    std::cout << command->help(std::string(kToolName));
    return kExitOk;
}

} // namespace

std::optional<int> AnswerHelpOrUnknownNames(const CLI::App& app,
                                            const std::vector<std::string>& arguments) {
    // The first argument without a leading dash is taken as the command.
    const auto word = std::find_if(arguments.begin(), arguments.end(),
                                   [](const std::string& a) { return !a.starts_with("-"); });
    const std::string helpPointer = std::string(kToolName) + " help lists the commands";
    if (std::optional<int> refused =
            RefuseUnknownOptions(app, std::span(arguments.begin(), word),
                                 std::string(kToolName) + " --help lists them")) {
        return refused;
    }
    if (word == arguments.end()) {
        if (!arguments.empty()) {
            return std::nullopt; // --help or --version, which the parser answers
        }
        PrintError("a command is required: one of build, list, verify, extract; " + helpPointer);
        return kExitUsage;
    }
    // Tested before the lookup below, so that help need not be declared as a subcommand.
    if (*word == "help") {
        return AnswerHelp(app, std::span(word + 1, arguments.end()));
    }
    const std::vector<std::string> commands = CommandNames(app);
    if (std::find(commands.begin(), commands.end(), *word) == commands.end()) {
        return RefuseUnknown("command", *word, commands, helpPointer);
    }
    // The word was just found among the commands, so get_subcommand has one to return.
    return RefuseUnknownOptions(*app.get_subcommand(*word), std::span(word + 1, arguments.end()),
                                std::string(kToolName) + " help " + *word + " lists them");
}

} // namespace setup_pack
