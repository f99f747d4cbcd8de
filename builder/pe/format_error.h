#pragma once
// The one error the PE code raises for an image it cannot accept. Its message names the problem
// and, where there is one, the place ("section 3 raw data ends past the end of the file").
#include <stdexcept>

namespace pe {

class FormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

} // namespace pe
