/*
 * Builds a ranked list of diagnoses from the ID lists of symptoms. AddItems and AddIDList break
 * symptoms down to diagnosis IDs for AddItem, which raises the counts of a listed record or
 * creates one with its root and branch sets read from the database. FIndex owns the records and
 * finds them by ID, while FItems holds the same pointers in sorted order. After collecting,
 * UpdateItems counts the relations among the listed records and then sorts; until then Wurzel,
 * Zweig and the function circles lag behind the list.
 */
#include "tcm/tcmranking.h"

#include "data/adodatenmodule.h"
#include "data/databaseerror.h"
#include "platformwidgets/treeindex.h"
#include "tcm/captions.h"
#include "tcm/catalog.h"
#include "tcm/idlist.h"
#include "tcm/tcmqueries.h"

#include <QTreeWidgetItem>
#include <algorithm>

namespace {

// A null set counts as empty, since a record without roots or branches may carry none.
bool contains(const std::unique_ptr<TVarAVLTree>& set, qint32 id)
{
    return set && set->GetAVLNode(id);
}

// Every key of an ID set, in key order.
template <typename F> void forEachID(const TVarAVLNode* node, F&& f)
{
    // Recursion goes down the left side while the loop walks to the right, so right-hand chains
    // cost no stack.
    while (node) {
        forEachID(node->LeftNode(), f);
        f(node->Key().toInt());
        node = node->RightNode();
    }
}

int descending(qint32 a, qint32 b)
{
    // Negative when a is the larger: 5 against 2 gives 0 - 1 = -1, so 5 comes first. Comparing
    // instead of subtracting cannot overflow.
    return (a < b) - (a > b);
}

} // namespace

const std::array<TFunktionskreisInfo, 10>& FunktionskreisTable()
{
    using F = TFunktionskreis;
    static const std::array<TFunktionskreisInfo, 10> table{{
        {30, F::fkHerz, u"He", u"|Herz"},
        {63, F::fkMilz, u"Mi", u"|Milz"},
        {47, F::fkLunge, u"Lu", u"|Lunge"},
        {70, F::fkNiere, u"Ni", u"|Niere"},
        {39, F::fkLeber, u"Le", u"|Leber"},
        {23, F::fkDuenndarm, u"Dü", u"|Dünndarm"},
        {55, F::fkMagen, u"Ma", u"|Magen"},
        {18, F::fkDickdarm, u"Di", u"|Dickdarm"},
        {14, F::fkBlase, u"Bl", u"|Blase"},
        {27, F::fkGallenblase, u"Gbl", u"|Gallenblase"},
    }};
    return table;
}

std::optional<TFunktionskreis> FunktionskreisOfHeading(qint32 parentId)
{
    for (const TFunktionskreisInfo& info : FunktionskreisTable())
        if (info.HeadingID == parentId)
            return info.Member;
    return std::nullopt;
}

TTCMRanking::TTCMRanking()
{
    // The index owns the records, so removing a node deletes its record; pointers in FItems must
    // be dropped before that.
    FIndex.OnDeletion = [](void* data) { delete static_cast<TTCMRankingRecord*>(data); };
}

TTCMRanking::~TTCMRanking()
{
    releaseQueries();
    FIndex.Clear();
}

void TTCMRanking::SetDatabase(const QSqlDatabase& database)
{
    // The prepared statements belong to the previous connection; the next new diagnosis prepares
    // them on the new one.
    releaseQueries();
    FDatabase = database;
    FDatabaseSet = true;
}

// Returns null without a catalog, without an index or for an unknown ID, and then leaves text
// untouched.
const CatalogEntry* TTCMRanking::masterEntry(TCatalog* catalog, qint32 id, QString* text) const
{
    if (!catalog)
        return nullptr;
    // Waits for a catalog that is still loading.
    TTreeIndex* index = catalog->TreeIndex();
    QTreeWidgetItem* node = index ? index->GetTreeNode(id) : nullptr;
    if (!node)
        return nullptr;
    if (text)
        *text = node->text(0);
    return TCatalog::Entry(node);
}

void TTCMRanking::prepareQueries()
{
    if (FQueries)
        return;
    // A connection given through SetDatabase is kept even when it is closed, which leads to the
    // exception below rather than to the data module's connection.
    if (!FDatabaseSet) {
        if (TADODatenModule* module = TADODatenModule::Instance())
            FDatabase = module->ADOCYenoDaten().Database();
    }
    if (!FDatabase.isOpen())
        throw EDatabaseError(QStringLiteral("Die Praxisdatenbank ist nicht verbunden; die Beziehungen der "
                                            "TCM-Diagnosen können nicht gelesen werden."));
    FQueries = std::make_unique<Yeno::TCMQueries::TTermRelations>(FDatabase);
}

TTCMRanking::TBatch::~TBatch()
{
    // Batches nest: AddItems over a list holds depth 1 while AddIDList raises it to 2, so the
    // transaction ends with the outermost batch. This also happens when an exception unwinds it.
    if (--FRanking.FBatchDepth == 0 && FRanking.FBatchTransaction) {
        // Nothing was written: ending it cannot lose anything.
        static_cast<void>(FRanking.FBatchTransaction->Commit());
        FRanking.FBatchTransaction.reset();
    }
}

void TTCMRanking::releaseQueries()
{
    FQueries.reset();
}

void TTCMRanking::AddItem(qint32 id, qint32 relevance)
{
    QString text;
    const CatalogEntry* entry = masterEntry(FTCMKatalog, id, &text);
    if (!entry)
        return;
    // A repeated naming needs no database access: significance 0 followed by 1 leaves Bedeutung 1
    // and Haeufigkeit 2.
    if (TTCMRankingRecord* record = Find(id)) {
        record->Bedeutung = std::max(record->Bedeutung, relevance);
        ++record->Haeufigkeit;
        if (OnItemCounted)
            OnItemCounted(*record);
        return;
    }
    prepareQueries();
    // Opened at the first new diagnosis, so a batch that merely raises counts starts no
    // transaction.
    if (FBatchDepth > 0 && !(FBatchTransaction && FBatchTransaction->Owns()))
        FBatchTransaction.emplace(FDatabase, TTransaction::TRead);
    auto record = std::make_unique<TTCMRankingRecord>();
    record->ID = id;
    record->Entry = entry;
    record->Bedeutung = relevance;
    record->Haeufigkeit = 1;
    record->Text = text;
    // Both reads come before the record enters the index or the list; if one throws, the
    // unique_ptr frees the record and the ranking is unchanged.
    record->Roots = FQueries->Roots(id);
    record->Branches = FQueries->Branches(id);
    TTCMRankingRecord* added = record.release();
    // Ownership passes to the index here. The event follows both insertions, so its handler can
    // already find the record.
    FIndex.TVarAVLTree::Add(id, added);
    FItems.append(added);
    if (OnItemAdded)
        OnItemAdded(*added);
}

void TTCMRanking::AddIDList(QStringView idList, qint32 relevance)
{
    // Up to the NUL that ends a stored text, and only pieces closed by their CR.
    const qsizetype nul = idList.indexOf(QChar(u'\0'));
    if (nul >= 0)
        idList = idList.first(nul);
    // "12\r34\r56" has its last CR at position 5, so the first 6 characters stay and 56 is
    // dropped. Without a CR the index is -1 and nothing remains.
    idList = idList.first(idList.lastIndexOf(QChar(u'\r')) + 1);
    const TBatch batch(*this);
    for (QStringView piece : Yeno::IDList::Pieces(idList))
        AddItem(Yeno::IDList::ToID(piece), relevance);
}

void TTCMRanking::AddItems(const CatalogEntry* symptom)
{
    const CatalogEntry* entry = symptom;
    if (!entry || !entry->Selectable)
        return;
    // The master's entry is the one every copy shares; without a catalog the node's own.
    if (FSymptomkatalog) {
        // Looked up by ID, so a symptom that the catalog lacks adds nothing.
        entry = masterEntry(FSymptomkatalog, entry->ID);
        if (!entry)
            return;
    }
    if (!entry->IDList.isEmpty())
        AddIDList(entry->IDList, entry->Bedeutung);
}

void TTCMRanking::AddItems(const QList<const CatalogEntry*>& symptoms)
{
    const TBatch batch(*this);
    for (const CatalogEntry* symptom : symptoms)
        AddItems(symptom);
}

void TTCMRanking::UpdateItems()
{
    // Must precede the sort, which may order by the Wurzel and Zweig counted here.
    UpdateRelations();
    Sort();
}

void TTCMRanking::UpdateRelations()
{
    // The ranking is complete: the connection need not stay in use.
    releaseQueries();
    FFunktionskreise = {};
    for (TTCMRankingRecord* record : std::as_const(FItems)) {
        // Reset first, because the loops below increment and a second call would otherwise add to
        // the old counts.
        record->Wurzel = 0;
        record->Zweig = 0;
        if (const auto fk = FunktionskreisOfHeading(record->Entry->ParentID))
            FFunktionskreise.Include(*fk);
    }
    // Counting from each item's own sets reaches every listed root and branch once,
    // without comparing every pair of items.
    for (const TTCMRankingRecord* j : std::as_const(FItems)) {
        if (j->Roots) {
            // If record 7 has root 3 and both are listed, record 3 gains one Wurzel. IDs that are
            // not listed and an item naming itself are skipped.
            forEachID(j->Roots->Root(), [&](qint32 id) {
                if (id != j->ID)
                    if (TTCMRankingRecord* i = Find(id))
                        ++i->Wurzel;
            });
        }
        if (j->Branches) {
            forEachID(j->Branches->Root(), [&](qint32 id) {
                if (id != j->ID)
                    if (TTCMRankingRecord* i = Find(id))
                        ++i->Zweig;
            });
        }
    }
}

void TTCMRanking::Sort()
{
    std::stable_sort(
        FItems.begin(), FItems.end(),
        [this](const TTCMRankingRecord* a, const TTCMRankingRecord* b) { return Compare(*a, *b) < 0; });
}

void TTCMRanking::Clear()
{
    releaseQueries();
    // The list goes first, as clearing the index deletes the records it points to.
    FItems.clear();
    FIndex.Clear();
    FFunktionskreise = {};
}

TTCMRankingRecord* TTCMRanking::Find(qint32 id) const
{
    const TVarAVLNode* node = FIndex.GetAVLNode(id);
    return node ? static_cast<TTCMRankingRecord*>(node->Data()) : nullptr;
}

int TTCMRanking::Compare(const TTCMRankingRecord& a, const TTCMRankingRecord& b) const
{
    int result = 0;
    switch (FSortOrder) {
    case TSortOrder::soHaeufigkeit:
        result = descending(a.Haeufigkeit, b.Haeufigkeit);
        // Ties in frequency fall back to significance; the other orders fall back to frequency
        // below.
        if (!result)
            result = descending(a.Bedeutung, b.Bedeutung);
        break;
    case TSortOrder::soBedeutung:
        result = descending(a.Bedeutung, b.Bedeutung);
        break;
    case TSortOrder::soWurzel:
        result = descending(a.Wurzel, b.Wurzel);
        break;
    case TSortOrder::soZweig:
        result = descending(a.Zweig, b.Zweig);
        break;
    }
    if (!result && FSortOrder != TSortOrder::soHaeufigkeit)
        result = descending(a.Haeufigkeit, b.Haeufigkeit);
    // Equal counts give equal "Nx " prefixes: the diagnosis captions decide.
    if (!result)
        result = Yeno::CompareCaptions(a.Text, b.Text);
    // Captions that differ in case only: the same order whichever symptom came first.
    if (!result)
        result = a.ID < b.ID ? -1 : (a.ID > b.ID ? 1 : 0);
    return result;
}

int TTCMRanking::RelationMarker(const TTCMRankingRecord& item, const TTCMRankingRecord* selected)
{
    // A diagnosis related to itself is no relation worth marking.
    if (!selected || selected == &item)
        return 0;
    const qint32 s = selected->ID;
    // The sets are the item's own, so the view is reversed: the selected ID among the item's roots
    // makes the item its branch (6), and among its branches makes it a root (5).
    if (contains(item.Roots, s))
        return contains(item.Branches, s) ? 7 : 6;
    if (contains(item.Branches, s))
        return 5;
    return 0;
}

QString TTCMRanking::ItemCaption(const TTCMRankingRecord& record)
{
    return QString::number(record.Haeufigkeit) + QStringLiteral("x ") + record.Text;
}

QString TTCMRanking::CountText(qint32 count)
{
    return QString::number(count) + QLatin1Char('x');
}
