#pragma once
// What the test installer reports about the work directory it was started in: portable, so the
// Win32 tests and the native ones that run setups under Wine read it alike.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct InstallerReport {
    bool found = false;
    std::string cwd;
    std::string cmdline;
    std::map<std::string, std::pair<std::uint64_t, std::uint32_t>> files; // name -> size, CRC-32
    std::vector<std::string> dirs;
    unsigned long endedAtTick = 0; // GetTickCount as the installer finished
};

InstallerReport ReadInstallerReport(const std::string& path);
