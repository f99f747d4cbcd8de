#pragma once
// The help text laid out for the width it is read at: every description is wrapped at word
// boundaries, those of options and commands indented under their own column.
#include <CLI/CLI.hpp>
#include <cstddef>
#include <string>

namespace setup_pack {

// text with each paragraph (a run of text between '\n's) broken into lines of at most width
// characters where it has spaces.
std::string WrapText(const std::string& text, std::size_t width);

// line wrapped to width, its continuation lines indented to where its text starts: after a leading
// label such as "  3  " (a word set off by two spaces), or at its first character.
std::string WrapHanging(const std::string& line, std::size_t width);

class WrappingFormatter : public CLI::Formatter {
  public:
    explicit WrappingFormatter(std::size_t columns);

    std::string make_description(const CLI::App* app) const override;
    std::string make_option_desc(const CLI::Option* option) const override;
    std::string make_subcommand(const CLI::App* command) const override;
    std::string make_footer(const CLI::App* app) const override;

  private:
    std::size_t DescriptionWidth() const;
    std::size_t columns_;
};

} // namespace setup_pack
