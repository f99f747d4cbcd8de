#pragma once
// The error of a branding input that cannot be used. Its message is complete: it names the file or
// the option and the problem ("logo.ico: image 2 lies outside the file").
#include <stdexcept>

namespace brand {

class BrandError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Option values that are each well-formed but cannot be used together, which makes it the command
// line's fault rather than a file's. Its message names the option and what does not fit.
class BrandArgumentError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

} // namespace brand
