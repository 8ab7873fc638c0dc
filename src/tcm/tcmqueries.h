#pragma once

// The statements over the reference tables that the catalogs and the TCM windows read: the
// catalogs themselves, what a term, a symptom or a point relates to, their texts and the
// practitioner's notes. The windows set the texts on their data sets and bind the named
// parameters; they write none of them.

#include "tcm/tcmrecords.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <memory>

class TVarAVLTree;

enum class TCatalogState { csTCMDiagnosen, csSymptome, csAkupunkturpunkte };

// The two statements of a catalog, both in ID order: the structure rows (practice
// database; columns ID, ParentID, Information, Selectable, Bedeutung, IDList, image
// kind and, for points, Reihenfolge) and their texts (language database; ID, caption).
struct TCatalogQueries {
    QString DataSet;
    QString Details;
};
TCatalogQueries CatalogQueries(TCatalogState state);

namespace Yeno::TCMQueries {

// SymptomID of the symptoms of a TCM term (:TCMBegriffsgliederungsID).
QString SymptomsOfTerm();
// PunktID of the point combination of a TCM term (:TCMBegriffsgliederungsID).
QString CombinationOfTerm();
// The roots and the branches of a TCM term (:TCMBegriffsgliederungsID), one ID a row.
QString RootsOfTerm();
QString BranchesOfTerm();
// The causes and therapy hints of a TCM term (language database).
QString TermTexts();
// A TCM term's note, updatable in table NoteTableOfTerm by its key.
QString TermNote();
inline const char* const TermNoteTable = "TCMBegriffsgliederung";
inline const char* const TermNoteKey = "TCMBegriffsgliederungsID";

// What an outline lists (one ID a row); empty for a kind it does not know.
QString OutlineOf(TGliederungsTyp kind);

// The organ networks a point belongs to, one flag column each (FKHerz ... FKGallenblase).
QString PointCircles();
// A point's note, updatable in table Akupunkturpunkte by PunktID.
QString PointNote();
// A point's code, name and place and the further text columns asked for (language database).
QString PointTexts(const QStringList& columns);

// The roots and branches of TCM terms, read again and again while a ranking is built: both
// statements are prepared once on the connection given. EDatabaseError when the file refuses
// them.
class TTermRelations {
public:
    explicit TTermRelations(const QSqlDatabase& db);
    // The IDs of the term's roots or branches; none when it has none (a relation stored twice is
    // one relation).
    std::unique_ptr<TVarAVLTree> Roots(qint32 id);
    std::unique_ptr<TVarAVLTree> Branches(qint32 id);

private:
    QSqlQuery FRoots;
    QSqlQuery FBranches;
};

} // namespace Yeno::TCMQueries
