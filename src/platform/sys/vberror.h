#pragma once
// Errors travel as exceptions carrying the VB/Jet error number and description,
// as the program's error traps expect them.
#include <QFileDevice>
#include <QString>
#include <exception>

class VbError : public std::exception {
public:
    VbError(int number, QString description);
    int number() const { return m_number; }
    const QString& description() const { return m_description; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    int m_number;
    QString m_description;
    QByteArray m_utf8;
};

// Common VB run-time error numbers used across the program.
namespace vberr {
constexpr int InvalidProcedureCall = 5;
constexpr int Overflow = 6;
constexpr int OutOfMemory = 7;
constexpr int DivisionByZero = 11;
constexpr int TypeMismatch = 13;
constexpr int BadFileNameOrNumber = 52;
constexpr int FileNotFound = 53;
constexpr int BadFileMode = 54;
constexpr int FileAlreadyOpen = 55;
constexpr int DeviceIOError = 57;
constexpr int FileAlreadyExists = 58;
constexpr int DiskFull = 61;
constexpr int BadFileName = 64;
constexpr int TooManyFiles = 67;
constexpr int PermissionDenied = 70;
constexpr int DiskNotReady = 71;
constexpr int PathFileAccessError = 75;
constexpr int PathNotFound = 76;
constexpr int ObjectRequired = 424;
constexpr int NoSuchPropertyOrMethod = 438;
constexpr int ObjectVariableNotSet = 91;
constexpr int InvalidPropertyValue = 380;
constexpr int InvalidFileFormat = 321; // a file that is not of the expected format (rich text)
constexpr int DeviceUnavailable = 68;
constexpr int NoPrinter = 482;        // no printer installed, or the printer failed
constexpr int CancelError = 32755; // common dialog cancelled
} // namespace vberr

// The error a caught exception stands for: a VbError as it is; any other std::exception is
// run-time error 5 with its message; anything else error 5 with that error's own text.
//     catch (...) { const VbError e = CaughtError(std::current_exception()); ... }
VbError CaughtError(std::exception_ptr error);

// Throws VbError(number, text of the VB run-time error of that number).
[[noreturn]] void RaiseVbError(int number, const QString& description = QString());
// The VB description of a run-time error number ("File not found" style, in Spanish).
QString VbErrorText(int number);
// The one line both programs' error reporters show in place of the details for a file error
// (52 to 71: "ERROR: Disco lleno." ...); "" for other numbers.
QString FileErrorLine(int number);
// Maps a failed file operation to the VB number the program tests (53, 70, 75, 76, 61 ...).
int VbNumberForFileError(QFileDevice::FileError error, const QString& path);
// Maps errno of a failed system call on path to a VB number.
int VbNumberForErrno(int err);
