#pragma once

#include "foundation/varavltree.h"
#include "platform/transaction.h"
#include "tcm/tcmqueries.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringView>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class TCatalog;
struct CatalogEntry;

// How the ranked diagnoses are ordered; the numbers are those of the stored setting.
enum class TSortOrder { soHaeufigkeit, soBedeutung, soWurzel, soZweig };

// The organ function circles, numbered as the bits of TFunktionskreise.
enum class TFunktionskreis : quint8 {
    fkHerz,
    fkMilz,
    fkLunge,
    fkNiere,
    fkLeber,
    fkDuenndarm,
    fkMagen,
    fkDickdarm,
    fkBlase,
    fkGallenblase
};

// A set of function circles in one 16-bit word, bit n for the circle numbered n.
class TFunktionskreise {
public:
    constexpr TFunktionskreise() = default;
    constexpr explicit TFunktionskreise(quint16 bits) : FBits(bits) {}

    constexpr quint16 Bits() const { return FBits; }
    constexpr bool IsEmpty() const { return FBits == 0; }
    constexpr bool Contains(TFunktionskreis fk) const { return FBits & bit(fk); }
    constexpr void Include(TFunktionskreis fk) { FBits |= bit(fk); }
    friend constexpr bool operator==(TFunktionskreise, TFunktionskreise) = default;

private:
    static constexpr quint16 bit(TFunktionskreis fk) { return quint16(1u << unsigned(fk)); }
    quint16 FBits = 0;
};

// A function circle as the TCM catalog files it: the fixed ID of its heading, whose
// direct children light the circle, and how the diagnostics window shows it. The hint
// follows the program's hint form "short|long"; the part after the bar is the status text.
struct TFunktionskreisInfo {
    qint32 HeadingID;
    TFunktionskreis Member;
    const char16_t* Abbreviation;
    const char16_t* Hint;
};
// In bit order.
const std::array<TFunktionskreisInfo, 10>& FunktionskreisTable();
// The circle of a diagnosis filed under ParentID, or none.
std::optional<TFunktionskreis> FunktionskreisOfHeading(qint32 parentId);

// One ranked diagnosis. The ID comes first: list items carry the record as their data,
// and the list controls read a record's ID from its first field. A list window finds the
// item of a record by its ID.
struct TTCMRankingRecord {
    qint32 ID = 0;
    // The diagnosis in the TCM master catalog (owned by the catalog).
    const CatalogEntry* Entry = nullptr;
    // Highest significance of the symptoms that named it.
    qint32 Bedeutung = 0;
    // How often a symptom named it.
    qint32 Haeufigkeit = 0;
    // How many other listed diagnoses have it as their root, and as their branch.
    qint32 Wurzel = 0;
    qint32 Zweig = 0;
    // Its roots and branches in TCMBegriffsrelationen (keys only); none when it has none.
    std::unique_ptr<TVarAVLTree> Roots;
    std::unique_ptr<TVarAVLTree> Branches;
    // The diagnosis' caption in the catalog when it was listed.
    QString Text;
};

// The diagnosis ranking without its window: collects the diagnoses that selected
// symptoms name, counts them, relates them through their roots and branches and orders
// them, all by catalog ID. TTCMDiagnostikList shows it; tests and benchmarks drive it
// directly.
class TTCMRanking {
public:
    TTCMRanking();
    ~TTCMRanking();
    TTCMRanking(const TTCMRanking&) = delete;
    TTCMRanking& operator=(const TTCMRanking&) = delete;

    // The master catalogs of diagnoses and symptoms, and the practice database the
    // relations are read from (by default the data module's).
    TCatalog* TCMKatalog() const { return FTCMKatalog; }
    void SetTCMKatalog(TCatalog* catalog) { FTCMKatalog = catalog; }
    TCatalog* Symptomkatalog() const { return FSymptomkatalog; }
    void SetSymptomkatalog(TCatalog* catalog) { FSymptomkatalog = catalog; }
    void SetDatabase(const QSqlDatabase& database);

    // A list window creates, captions and re-images its item here.
    std::function<void(TTCMRankingRecord& record)> OnItemAdded;
    std::function<void(TTCMRankingRecord& record)> OnItemCounted;

    // One naming of diagnosis ID by a symptom of significance Relevance; nothing when
    // the catalog lacks the diagnosis. Throws EDatabaseError when its relations cannot
    // be read; the list then stays as it was.
    void AddItem(qint32 id, qint32 relevance);
    // The diagnoses a symptom names, given by its catalog entry (the data of any symptom
    // tree's node); nothing for none or a heading. Throws EConvertError at a piece of the
    // ID list that is not a number; what was added before stays.
    void AddItems(const CatalogEntry* symptom);
    // AddItems for each symptom in turn, in one batch.
    void AddItems(const QList<const CatalogEntry*>& symptoms);
    // The IDs of a symptom's list: each piece ends with CR, a NUL ends the text, and
    // what follows the last CR is not counted.
    void AddIDList(QStringView idList, qint32 relevance);

    // Wurzel, Zweig and the function circles, then the order.
    void UpdateItems();
    void UpdateRelations();
    void Sort();
    void Clear();

    // Takes effect with the next Sort or UpdateItems.
    TSortOrder SortOrder() const { return FSortOrder; }
    void SetSortOrder(TSortOrder order) { FSortOrder = order; }

    // The records in the order of the last Sort (a list window keeps its own order).
    const QList<TTCMRankingRecord*>& Items() const { return FItems; }
    int Count() const { return int(FItems.size()); }
    TTCMRankingRecord* Find(qint32 id) const;
    // ID -> record; frees the records as they leave.
    TVarAVLTree& Index() { return FIndex; }
    TFunktionskreise Funktionskreise() const { return FFunktionskreise; }

    // <0 when A belongs before B in the current order; all counts run from high to low,
    // equal counts go by caption without regard to case.
    int Compare(const TTCMRankingRecord& a, const TTCMRankingRecord& b) const;

    // The state image of Item relative to the selected diagnosis: 5 Item is a root of
    // it, 6 a branch, 7 both; 0 none (also without a selection).
    static int RelationMarker(const TTCMRankingRecord& item, const TTCMRankingRecord* selected);
    // "3x Name", and the text of the Wurzel and Zweig columns ("2x").
    static QString ItemCaption(const TTCMRankingRecord& record);
    static QString CountText(qint32 count);
    // 4 for significance 0, 17 for 1.
    static int ImageOf(qint32 bedeutung) { return 4 + 13 * bedeutung; }

private:
    // One read transaction over the relation queries of a batch (a symptom, an index),
    // so that the database takes its locks and checks its files once, not per statement.
    class TBatch {
    public:
        explicit TBatch(TTCMRanking& ranking) : FRanking(ranking) { ++FRanking.FBatchDepth; }
        ~TBatch();
        TBatch(const TBatch&) = delete;
        TBatch& operator=(const TBatch&) = delete;

    private:
        TTCMRanking& FRanking;
    };

    const CatalogEntry* masterEntry(TCatalog* catalog, qint32 id, QString* text = nullptr) const;
    void prepareQueries();
    void releaseQueries();

    TCatalog* FTCMKatalog = nullptr;
    TCatalog* FSymptomkatalog = nullptr;
    QSqlDatabase FDatabase;
    bool FDatabaseSet = false;
    // The relation queries, prepared once per ranking, at its first new diagnosis, and
    // let go when it is complete (UpdateItems, Clear), so that the connection is not held
    // for good.
    std::unique_ptr<Yeno::TCMQueries::TTermRelations> FQueries;
    int FBatchDepth = 0;
    // The batch's transaction; one that another caller runs is only joined, never ended.
    std::optional<TTransaction> FBatchTransaction;

    TVarAVLTree FIndex;
    QList<TTCMRankingRecord*> FItems;
    TFunktionskreise FFunktionskreise;
    TSortOrder FSortOrder = TSortOrder::soHaeufigkeit;
};
