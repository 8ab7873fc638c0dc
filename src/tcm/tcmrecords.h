#pragma once

// The payloads that the TCM controls' context menus send with WM_FORMCOMMAND
// and fcShowRecord to a newly created docking window (Yeno::FormRegistry::OpenDocking),
// and the filter event of TAVLTreeView::LoadTree. A payload belongs to the sender and is
// valid only during the call: receivers copy what they keep. Every record with an ID
// has it as its first field.

#include <QList>
#include <QString>
#include <QtGlobal>
#include <functional>

class QObject;
class QTreeWidgetItem;

// Which points a chart window shows.
enum TAkupunkturtafelTyp {
    atTCMPunkte = 0,              // the points of a TCM term
    atPunktkombinationPunkte = 1, // the point combination of a TCM diagnosis
    atAkupunkturpunkt = 2,        // one point
    atAkupunkturpunktPunkte = 3,  // the points of a point
    atAuswahlPunkte = 4,          // a selection of points
};

// What an outline window lists.
enum TGliederungsTyp {
    gtTCMDiagnoseSymptome = 0,        // the symptoms of a TCM diagnosis
    gtSymptomTCMDiagnosen = 1,        // the TCM diagnoses of a symptom
    gtAkupunkturpunktTCMDiagnosen = 2 // the TCM diagnoses of a point
};

// Filter of LoadTree: Sender is the tree being loaded; clearing CanLoad skips the ID.
using TOnLoadNodeEvent = std::function<void(QObject* sender, int id, bool& canLoad)>;

// mkPointResearch ($1C): point research for a TCM term.
struct TTCMBegriffData {
    qint32 ID = 0;
    QString Context; // the sender's active text; the window shows it in its caption
};

// mkCharts ($1B): the acupuncture charts.
struct TAkupunkturtafelData {
    qint32 ID = 0;
    QString Context;
    TAkupunkturtafelTyp Tafel = atTCMPunkte;
};

// mkInformation ($1A): TCM information or point information. IndexCount 0 (and no
// Indexes) fills every page; otherwise only the pages whose numbers are listed.
struct TInformationenData {
    qint32 ID = 0;
    QString Context;
    QList<qint32> Indexes;
    qint32 IndexCount = 0;
};

// mkDiagnostics ($1D): the TCM diagnostics window for a symptom tree node.
struct TTCMDiagnostikData {
    QTreeWidgetItem* TreeNode = nullptr;
    QString Context;
};

// mkOutline ($19): an outline window; Params are catalog IDs (ParamCount of them).
struct TGliederungData {
    QList<qint32> Params;
    qint32 ParamCount = 0;
    QString Context;
    TGliederungsTyp Gliederung = gtTCMDiagnoseSymptome;
    TOnLoadNodeEvent OnLoadNode;
};
