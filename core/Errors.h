#pragma once
// The error kinds the program raises. Their messages are shown to the
// player as they stand (UTF-8), through the program's error box.
#include <stdexcept>
#include <string>

// A text that is not an integer.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file that exists but cannot be opened: "Cannot open file <name>".
class EFOpenError : public std::runtime_error {
public:
    explicit EFOpenError(const std::string& fileName)
        : std::runtime_error("Cannot open file " + fileName)
    {}
};

// A file that cannot be created: "Cannot create file <name>".
class EFCreateError : public std::runtime_error {
public:
    explicit EFCreateError(const std::string& fileName)
        : std::runtime_error("Cannot create file " + fileName)
    {}
};
