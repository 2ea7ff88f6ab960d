#pragma once
// The error types every layer raises. Each carries its text as written in the source (English:
// what is stored, logged for scripts and compared) and, where it was made with one, the same text
// in the user's language for showing it.

#include <exception>
#include <string>

namespace skywren {

// A text twice: as written in the source, and in the user's language (platform/translations.h:
// TrBoth makes both from one marked text).
struct TTwoTexts {
    std::string English;
    std::string Shown;
};

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    explicit Exception(TTwoTexts texts) : message_(std::move(texts.English)), shown_(std::move(texts.Shown)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const noexcept { return message_; }
    // The text in the user's language; the message itself when it was made without one.
    const std::string& Shown() const noexcept { return shown_.empty() ? message_ : shown_; }

private:
    std::string message_;
    std::string shown_;
};

// The text of any error as the user reads it: Shown() of ours, what() of any other.
std::string ShownText(const std::exception& error);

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
