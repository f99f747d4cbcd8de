/*
 * Fills each byte from one generator draw, keeping its low eight bits; the seeded form starts a
 * fresh generator.
 */
#include "tests/support/noise.h"

std::vector<std::uint8_t> Noise(std::size_t count, std::mt19937& random) {
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& b : bytes) {
        b = std::uint8_t(random());
    }
    return bytes;
}

std::vector<std::uint8_t> Noise(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    return Noise(size, random);
}
