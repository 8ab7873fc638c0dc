#pragma once

#include <QString>
#include <stdexcept>

// The program's errors that end a user action. Message() is the text the error box
// shows; what() carries the same text, or a fuller one where a derived error adds
// where it happened (a file, a line).
class EYenoError : public std::runtime_error {
public:
    explicit EYenoError(const QString& message) : EYenoError(message, message) {}
    const QString& Message() const { return FMessage; }

protected:
    EYenoError(const QString& message, const QString& fullText)
        : std::runtime_error(fullText.toStdString()), FMessage(message)
    {
    }

private:
    QString FMessage;
};
