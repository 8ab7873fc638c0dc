#pragma once

#include <QSqlDatabase>
#include <QString>

// A connection of its own to one database file, for a short job (checking the
// workgroup file, building a data file). It is closed and removed when it goes,
// whatever happens in between.
class TScopedConnection {
public:
    TScopedConnection(const QString& path, bool readOnly);
    ~TScopedConnection();
    TScopedConnection(const TScopedConnection&) = delete;
    TScopedConnection& operator=(const TScopedConnection&) = delete;

    bool IsOpen() const { return FOpen; }
    const QString& Error() const { return FError; }
    QSqlDatabase Database() const { return QSqlDatabase::database(FName, false); }

private:
    QString FName;
    bool FOpen = false;
    QString FError;
};
