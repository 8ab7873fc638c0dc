/*
 * Gives the untyped search tree a typed face for language database records under integer IDs.
 */
#pragma once

#include "foundation/varavltree.h"

#include <QString>

// One registered language database.
struct TYenoDBData {
    static constexpr int MaxLanguageNameLength = 100;

    TYenoDBData() = default;
    TYenoDBData(const QString& languageName, const QString& dataFilePathName, const QString& translators);

    QString LanguageName; // at most MaxLanguageNameLength characters
    QString DataFilePathName;
    QString Translators;
};

// Language databases by language ID.
class TYenoDBIndex : public TVarAVLTree {
public:
    // Hides the base Add, so plain calls on this class store only TYenoDBData, which the cast in
    // GetYenoDB relies on.
    void Add(qint32 key, TYenoDBData* data) { TVarAVLTree::Add(key, data); }
    TYenoDBData* GetYenoDB(qint32 key) const
    {
        // An unknown ID yields null.
        const TVarAVLNode* node = GetAVLNode(key);
        return node ? static_cast<TYenoDBData*>(node->Data()) : nullptr;
    }
};
