// Writes a setup executable for the command-line checks: the stub with each FILE put in as the
// payload resource NAME.
// Usage: write_setup STUB OUT NAME=FILE...
#include "builder/pe/resource_writer.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace {

// Binary mode keeps Windows from translating line ends, which would corrupt an executable.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Splits at the first equals sign, so the path may contain more of them: "Pack1=a=b.bin" names
// Pack1 and reads a=b.bin.
pe::Resource PayloadResource(const std::string& argument) {
    const auto equals = argument.find('=');
    if (equals == std::string::npos) {
        throw std::runtime_error("expected NAME=FILE, got " + argument);
    }
    return {pe::NamedId("MyRes"), pe::NamedId(argument.substr(0, equals)), pe::kLanguageNeutral, 0,
            ReadFile(argument.substr(equals + 1))};
}

} // namespace

int main(int argc, char** argv) {
    // Exit code 2 means wrong usage and 1 a failure while working. Giving no NAME=FILE is allowed
    // and passes an empty payload.
    if (argc < 3) {
        std::cerr << "usage: write_setup STUB OUT NAME=FILE...\n";
        return 2;
    }
    try {
        std::vector<pe::Resource> payload;
        for (int i = 3; i < argc; ++i) {
            payload.push_back(PayloadResource(argv[i]));
        }
        // All inputs are read and the image is complete before OUT is opened, so a bad argument or
        // a refused payload leaves an existing file untouched.
        const auto image = pe::ReplaceResources(ReadFile(argv[1]), payload);
        std::ofstream out(argv[2], std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.data()),
                  static_cast<std::streamsize>(image.size()));
        return out ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << "write_setup: " << error.what() << "\n";
        return 1;
    }
}
