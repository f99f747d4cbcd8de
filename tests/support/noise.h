#pragma once
// Bytes without a pattern for an encoder to find, the same again for the same generator state.
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

// count bytes drawn from random, which goes on from where they end.
std::vector<std::uint8_t> Noise(std::size_t count, std::mt19937& random);
// size bytes from a generator of its own; different seeds give different bytes.
std::vector<std::uint8_t> Noise(std::size_t size, unsigned seed);
