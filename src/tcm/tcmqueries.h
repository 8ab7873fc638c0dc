#pragma once

// The statements of the TCM windows' data sets over the reference tables: what a term, a
// symptom or a point relates to, their texts and the practitioner's notes. The windows set
// the texts on their data sets and bind the named parameters; they write none of them.

#include "tcm/tcmrecords.h"

#include <QString>
#include <QStringList>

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

} // namespace Yeno::TCMQueries
