#pragma once
// The one error the PE code raises for an image it cannot accept. Its message names the problem
// and, where there is one, the place ("section 3 raw data ends past the end of the file").
#include <stdexcept>

namespace pe {

class FormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Runs `parse`, whose field reads its own checks have bounded: a read past its structure is a wrong
// constant in this library, and reaches the caller as the one error the PE code raises.
template <typename Parse> auto FieldsAsFormatErrors(Parse&& parse) -> decltype(parse()) {
    try {
        return parse();
    } catch (const std::out_of_range& error) {
        throw FormatError(error.what());
    }
}

} // namespace pe
