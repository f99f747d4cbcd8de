// Writes the crafted inputs of the bounds test into a folder, for measuring setup-pack on them by
// hand (/usr/bin/time -v) and for the fuzzers' seeds.
// Usage: write_hostile_inputs DIR
#include "tests/pe/hostile_images.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_hostile_inputs DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    for (const pe_test::HostileInput& input : pe_test::HostileInputs()) {
        const pe_test::Image bytes = input.make();
        std::ofstream out(dir / input.file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", (dir / input.file).c_str());
            return 1;
        }
    }
    return 0;
}
