/*
 * Fits help text to a given number of columns. WrapText breaks each paragraph by itself, and
 * WrapHanging builds on it to keep a label's text aligned under its start. WrappingFormatter feeds
 * CLI11's texts through these two before they are laid out, with the width left over beside the
 * option column for descriptions and the full width for the rest.
 */
#include "builder/cli/help_format.h"

#include <algorithm>
#include <sstream>

namespace setup_pack {

namespace {

// Below this, a description column would hold a word or two a line.
constexpr std::size_t kNarrowestDescription = 20;

// Reading word by word drops leading spaces and folds runs of spaces into one. A word longer than
// width is not split but gets a line to itself. With width 10, "one two three" gives "one two"
// (7), then "three", as 7 + 1 + 5 exceeds 10.
void WrapParagraph(const std::string& paragraph, std::size_t width, std::string& out) {
    std::istringstream words(paragraph);
    std::string word;
    std::size_t lineLength = 0;
    while (words >> word) {
        if (lineLength != 0 && lineLength + 1 + word.size() > width) {
            out += '\n';
            lineLength = 0;
        } else if (lineLength != 0) {
            out += ' ';
            ++lineLength;
        }
        out += word;
        lineLength += word.size();
    }
}

} // namespace

std::string WrapText(const std::string& text, std::size_t width) {
    std::string out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        // At the last paragraph end is npos, and end - start is still large enough for substr to
        // take all that remains.
        WrapParagraph(text.substr(start, end - start), width, out);
        if (end == std::string::npos) {
            return out;
        }
        out += '\n';
        start = end + 1;
    }
}

std::string WrapHanging(const std::string& line, std::size_t width) {
    const std::size_t label = line.find_first_not_of(' ');
    // For "  3  An input" label is 2, gap 3 and indent 5, so later lines start under the "A".
    // Without a double space after the first word, indent is that word's own position.
    const std::size_t gap = label == std::string::npos ? label : line.find("  ", label);
    const std::size_t indent =
        gap == std::string::npos ? std::min(label, line.size()) : line.find_first_not_of(' ', gap);
    // npos means only spaces follow the gap; it is tested first because adding to it would wrap
    // around. Such a line, or one with too little room beside its label, is returned as it is.
    if (indent == std::string::npos || indent + kNarrowestDescription > width) {
        return line;
    }
    std::string out = line.substr(0, indent);
    const std::string body = WrapText(line.substr(indent), width - indent);
    for (char c : body) {
        out += c;
        if (c == '\n') {
            out.append(indent, ' ');
        }
    }
    return out;
}

WrappingFormatter::WrappingFormatter(std::size_t columns) : columns_(columns) {}

std::size_t WrappingFormatter::DescriptionWidth() const {
    // The inner min keeps the unsigned subtraction from going below zero: 80 columns with a column
    // width of 30 leave 50, while 25 columns leave 0, raised to 20.
    return std::max(kNarrowestDescription, columns_ - std::min(columns_, get_column_width()));
}

std::string WrappingFormatter::make_description(const CLI::App* app) const {
    return WrapText(CLI::Formatter::make_description(app), columns_);
}

std::string WrappingFormatter::make_option_desc(const CLI::Option* option) const {
    return WrapText(CLI::Formatter::make_option_desc(option), DescriptionWidth());
}

// In the list of commands, a command's first sentence; its own help has the rest.
std::string WrappingFormatter::make_subcommand(const CLI::App* command) const {
    const std::string description = command->get_description();
    const std::size_t end = description.find(". ");
    std::stringstream out;
    CLI::detail::format_help(
        out, command->get_display_name(true),
        WrapText(end == std::string::npos ? description : description.substr(0, end + 1),
                 DescriptionWidth()),
        get_column_width());
    return out.str();
}

std::string WrappingFormatter::make_footer(const CLI::App* app) const {
    std::istringstream lines(app->get_footer());
    std::string out;
    for (std::string line; std::getline(lines, line);) {
        out += WrapHanging(line, columns_) + "\n";
    }
    return out;
}

} // namespace setup_pack
