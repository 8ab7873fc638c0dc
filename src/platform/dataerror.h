#pragma once

#include "foundation/yenoerror.h"

#include <QString>
#include <exception>
#include <functional>

// Ends the current user action silently: a handler that says "no" (a Cancel in a
// question, a check that fails) throws it, and whoever started the action drops it.
class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

// An error of the data-set layer or of the database beneath it. It ends the current
// user action; its text is what the error box shows.
class EDataSetError : public EYenoError {
public:
    using EYenoError::EYenoError;
};

// A post or delete found its row changed or gone since it was read (another window or
// another workstation saved first). The pending input is kept, so the user can decide.
class ERecordChangedError : public EDataSetError {
public:
    using EDataSetError::EDataSetError;
};

// The data set's own refusal: its row was not found as read. It names no record, so a window
// that knows the record may say more.
class ERowNotFoundError : public ERecordChangedError {
public:
    using ERecordChangedError::ERecordChangedError;
};

namespace Yeno {

[[noreturn]] void Abort();

// The standard error box that ends a failed user action. This layer shows no windows:
// the program installs its box (Yeno::InstallErrorBox of the widget layer); until then,
// and in tests that do not set one, the message goes to the log.
void SetErrorBox(std::function<void(const QString& message)> box);
void ShowErrorBox(const QString& message);

// Runs one user action (a button, a key, an edit): an EAbort ends it silently, any other
// exception ends it and is shown in the error box. Returns whether it ran to the end.
bool RunUserAction(const std::function<void()>& action);

} // namespace Yeno
