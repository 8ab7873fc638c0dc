/*
 * Turns failures into exceptions and ends them at one place. The statement helpers throw
 * EDataSetError when preparing or executing fails; RunUserAction catches what an action throws and
 * passes its text to the installed error box or the log.
 */
#include "platform/dataerror.h"

#include <QSqlError>
#include <QtGlobal>

namespace Yeno {

namespace {
std::function<void(const QString&)>& errorBox()
{
    static std::function<void(const QString&)> box;
    return box;
}
} // namespace

void Abort()
{
    throw EAbort();
}

void SetErrorBox(std::function<void(const QString& message)> box)
{
    errorBox() = std::move(box);
}

void ShowErrorBox(const QString& message)
{
    if (errorBox()) {
        errorBox()(message);
        return;
    }
    // Without a box (tools, early start-up) the message still reaches the log.
    qWarning("%s", qUtf8Printable(message));
}

bool RunUserAction(const std::function<void()>& action)
{
    // EAbort derives from std::exception, so its empty handler has to stand before the general
    // one, or a silent cancel would show a box.
    try {
        action();
        return true;
    } catch (const EAbort&) {
    } catch (const EDataSetError& e) {
        ShowErrorBox(e.Message());
    } catch (const std::exception& e) {
        ShowErrorBox(QString::fromUtf8(e.what()));
    }
    return false;
}

namespace {

QSqlQuery prepared(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    if (!query.prepare(sql))
        throw EDataSetError(query.lastError().text());
    return query;
}

QSqlQuery executed(QSqlQuery query)
{
    if (!query.exec())
        throw EDataSetError(query.lastError().text());
    return query;
}

} // namespace

QSqlQuery RunStatement(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery query = prepared(db, sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    return executed(std::move(query));
}

QSqlQuery RunNamedStatement(const QSqlDatabase& db, const QString& sql,
                            const QList<QPair<QString, QVariant>>& values)
{
    QSqlQuery query = prepared(db, sql);
    // Names come without the colon: "Name" is bound to the placeholder ":Name".
    for (const auto& [name, value] : values)
        query.bindValue(QLatin1Char(':') + name, value);
    return executed(std::move(query));
}

} // namespace Yeno
