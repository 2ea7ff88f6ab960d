#pragma once
// The error types every layer raises. Each carries the text the user sees.

#include <exception>
#include <string>

namespace skywren {

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const noexcept { return message_; }

private:
    std::string message_;
};

// A text that is not a number ("'%s' is not a valid integer value").
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// "Range check error": a value or length outside what a buffer can take.
class ERangeError : public Exception {
public:
    ERangeError() : Exception("Range check error") {}
};

// "List index out of bounds (%d)".
class EListError : public Exception {
public:
    explicit EListError(int index);
};

// A failed read or write on an open file; ErrorCode follows the classic runtime codes
// (100 read beyond end of file, 101 disk full, ...).
class EInOutError : public Exception {
public:
    EInOutError(int errorCode, std::string message) : Exception(std::move(message)), ErrorCode(errorCode) {}
    static EInOutError ReadBeyondEnd() { return EInOutError(100, "Read beyond end of file"); }
    static EInOutError DiskFull() { return EInOutError(101, "Disk full"); }
    int ErrorCode;
};

// "Cannot create file %s" / "Cannot open file %s".
class EFCreateError : public Exception {
public:
    explicit EFCreateError(const std::string& fileName) : Exception("Cannot create file " + fileName) {}
};

class EFOpenError : public Exception {
public:
    explicit EFOpenError(const std::string& fileName) : Exception("Cannot open file " + fileName) {}
};

// Errors of the settings store (a value of the wrong type, an unwritable store).
class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

}  // namespace skywren
