#pragma once

#include <QString>

#include <stdexcept>

// A database or database-file error. It ends the current user action; the text is
// what the error box shows.
class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const QString& message)
        : std::runtime_error(message.toStdString()), FMessage(message)
    {
    }
    const QString& Message() const { return FMessage; }

private:
    QString FMessage;
};
