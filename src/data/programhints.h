#pragma once

#include <QHash>
#include <QString>

class QSqlDatabase;

// The long program hints of the components ("Programmhinweis" of Komponenten in the
// language database), read once per language so that showing a hint runs no statement.
class TProgramHints {
public:
    // Reads the hints of the language database; none when it cannot be read.
    void Load(const QSqlDatabase& language);
    void Clear() { FHints.clear(); }

    // The hint of a component path ("fmAnwendung\tbtnBeenden"); empty when it has none.
    QString Hint(const QString& componentPath) const { return FHints.value(componentPath); }

private:
    QHash<QString, QString> FHints;
};
