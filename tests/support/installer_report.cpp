/*
 * Turns the report's lines into an InstallerReport: the first word of each line chooses how the
 * rest is read, and lines of another kind are skipped. A missing or empty report yields the
 * defaults, with found still false.
 */
#include "tests/support/installer_report.h"

#include <fstream>
#include <sstream>

InstallerReport ReadInstallerReport(const std::string& path) {
    InstallerReport report;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        report.found = true;
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "cwd" || kind == "cmdline") {
            // Takes the rest of the line whole, since a path or command line may contain spaces:
            // for "cwd C:\a b" the kind has 3 characters, so the value starts at 4.
            std::string rest = line.size() > kind.size() + 1 ? line.substr(kind.size() + 1) : "";
            (kind == "cwd" ? report.cwd : report.cmdline) = rest;
        } else if (kind == "file") {
            std::string name;
            std::uint64_t size;
            std::string crc;
            fields >> name >> size >> crc;
            report.files[name] = {size, (std::uint32_t)std::stoul(crc, nullptr, 16)};
        } else if (kind == "ended") {
            fields >> report.endedAtTick;
        } else if (kind == "dir") {
            std::string name;
            fields >> name;
            report.dirs.push_back(name);
        }
    }
    return report;
}
