/*
 * Gives a test a live TADODatenModule on its own complete data folder, with SQL shortcuts for the
 * practice and the language database. The constructor builds the folder before the module that
 * opens it. Messages the module shows are gathered in Errors, for the test to check.
 */
#pragma once

// A connected database module on a fresh data folder, for the tests of the shared
// queries and the options store.

#include "data/adodatenmodule.h"
#include "datafolderfixture.h"

#include <QSqlError>
#include <QSqlQuery>
#include <memory>
#include <stdexcept>

class ConnectedModule {
public:
    ConnectedModule()
    {
        Folder.MakeComplete();
        TDataModuleConfig config;
        config.ProgramFolder = Folder.ProgramFolder();
        config.SettingsFile = Folder.SettingsFile();
        config.ShowError = [this](const QString& message) { Errors.append(message); };
        Module = std::make_unique<TADODatenModule>(nullptr, config);
    }

    // Stops at the first failing statement and throws with its text; the statements before it stay
    // carried out.
    static void Run(const QSqlDatabase& db, const QStringList& statements)
    {
        QSqlQuery q(db);
        for (const QString& s : statements)
            if (!q.exec(s))
                throw std::runtime_error((s + QStringLiteral(": ") + q.lastError().text()).toStdString());
    }
    void Practice(const QStringList& statements) const
    {
        Run(Module->ADOCYenoDaten().Database(), statements);
    }
    void Language(const QStringList& statements) const { Run(Module->ADOCYenoLng().Database(), statements); }
    // Reloads the text table after rows were added to it.
    void ReloadTexts() const { Module->LoadResources(); }

    // An invalid QVariant stands for a failed statement as well as for no row.
    static QVariant Scalar(const QSqlDatabase& db, const QString& sql)
    {
        QSqlQuery q(db);
        if (!q.exec(sql) || !q.next())
            return {};
        return q.value(0);
    }
    QVariant PracticeScalar(const QString& sql) const
    {
        return Scalar(Module->ADOCYenoDaten().Database(), sql);
    }
    QVariant LanguageScalar(const QString& sql) const
    {
        return Scalar(Module->ADOCYenoLng().Database(), sql);
    }

    // The order matters: Module is destroyed first, while the Errors its callback writes to and
    // the Folder it works on still exist.
    DataFolderFixture Folder;
    QStringList Errors;
    std::unique_ptr<TADODatenModule> Module;
};
