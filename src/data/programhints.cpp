#include "data/programhints.h"

#include <QSqlDatabase>
#include <QSqlQuery>

void TProgramHints::Load(const QSqlDatabase& language)
{
    FHints.clear();
    if (!language.isOpen())
        return;
    QSqlQuery query(language);
    query.setForwardOnly(true);
    if (!query.exec(
            QStringLiteral("SELECT Komponenten.Component, Komponenten.Programmhinweis FROM Komponenten")))
        return;
    while (query.next()) {
        // The first row of a component counts, as a lookup by component would find it.
        const QString component = query.value(0).toString();
        const QString hint = query.value(1).toString();
        if (!FHints.contains(component))
            FHints.insert(component, hint);
    }
}
