#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QObject;

// Components and ownership. A component is a QObject, its name its objectName().
// Controls sit in nested Qt parents (panels, splitters, layouts), but the owner that
// names them is the form or data module they belong to: components are keyed by
// "owner name\component name" in the localization tables, whatever panel holds them.
// Forms and data modules (and the application's registry) mark themselves as owners.
namespace Yeno {

void MarkAsOwner(QObject* object);
bool IsOwner(const QObject* object);

// The nearest owner above the object, or none.
QObject* Owner(const QObject* object);

// The named components whose owner is `owner`, in creation order (depth-first by
// Qt parent), not descending into components that are owners themselves.
QList<QObject*> OwnedComponents(const QObject* owner);

// Hints of the form "short|long". The short part is the tool tip, the long part
// (the whole text when there is no "|") goes to the status bar. A button, label or
// command without a short part takes the long part as its tool tip.
QString ShortHint(const QString& hint);
QString LongHint(const QString& hint);
// Sets tool tip and status tip of a widget or action and keeps the whole hint.
void SetHint(QObject* component, const QString& hint);
QString Hint(const QObject* component);

// The lines of a text as a text list holds them: CR LF, LF or CR end a line, and a
// final line break adds no empty line.
QStringList SplitLines(const QString& text);

} // namespace Yeno
