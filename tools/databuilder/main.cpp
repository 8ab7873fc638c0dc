// yeno-databuilder: builds the data folder from the schema and the content files.
//
//   yeno-databuilder --content <content folder> --output <data folder>
//   yeno-databuilder --content <content folder> --check
//   --pictures <folder>: where the chart layers rendered by yeno-chartrender lie

#include "common/toolmain.h"
#include "contenterror.h"
#include "data/databaseerror.h"
#include "databuilder.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

// Exit codes: 0 for a clean check or a finished build, 1 when the content or the database files
// raise an error, and the result of Usage when the options don't fit together.
int main(int argc, char* argv[])
{
    using namespace Yeno::Tool;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("yeno-databuilder"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Builds the data folder from the schema and the content files."));
    parser.addHelpOption();
    const QCommandLineOption content(QStringLiteral("content"), QStringLiteral("The content folder."),
                                     QStringLiteral("folder"));
    const QCommandLineOption output(QStringLiteral("output"), QStringLiteral("The data folder to build."),
                                    QStringLiteral("folder"));
    const QCommandLineOption check(QStringLiteral("check"),
                                   QStringLiteral("Check the content, write nothing."));
    // With the default registered here, parser.value(password) yields DefaultPassword when the
    // option is left out, so Build needs no separate case.
    const QCommandLineOption password(QStringLiteral("password"),
                                      QStringLiteral("The workgroup password (default: the installation's)."),
                                      QStringLiteral("text"), Yeno::DataBuilder::DefaultPassword);
    const QCommandLineOption pictures(
        QStringLiteral("pictures"),
        QStringLiteral("The folder of rendered chart pictures (yeno-chartrender --all)."),
        QStringLiteral("folder"));
    parser.addOptions({content, output, check, password, pictures});
    // Ends the program itself for --help and for unknown options, so the code below sees only
    // options that were parsed.
    parser.process(app);

    // --check makes --output unnecessary. When both are given, the check wins below and nothing is
    // built.
    if (!parser.isSet(content) || (!parser.isSet(check) && !parser.isSet(output))) {
        return Usage(parser.helpText());
    }
    // Declared outside the try block because the handler below needs it to build the path of the
    // faulty file.
    const QString contentDir = QDir(parser.value(content)).absolutePath();
    const QString picturesDir =
        parser.isSet(pictures) ? QDir(parser.value(pictures)).absolutePath() : QString();
    try {
        if (parser.isSet(check)) {
            Yeno::DataBuilder::CheckContent(contentDir, picturesDir);
            return 0;
        }
        const auto result = Yeno::DataBuilder::Build(contentDir, QDir(parser.value(output)).absolutePath(),
                                                     parser.value(password), picturesDir);
        // Reached only when Build returns normally; a build that throws prints no notes.
        for (const QString& note : result.Notes)
            Print(stdout, note);
    } catch (const Yeno::DataBuilder::EContentError& error) {
        // file:line: error: text, the form editors and build logs link to.
        const QString file = QDir(contentDir).filePath(error.File());
        Print(stderr,
              error.Line() > 0
                  ? QStringLiteral("%1:%2: error: %3").arg(file).arg(error.Line()).arg(error.Message())
                  : QStringLiteral("%1: error: %2").arg(file, error.Message()));
        return 1;
    } catch (const EDatabaseError& error) {
        Print(stderr, QStringLiteral("error: %1").arg(error.Message()));
        return 1;
    }
    return 0;
}
