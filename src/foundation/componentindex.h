#pragma once

#include "foundation/varavltree.h"

#include <QString>

// Localized texts of one component, as read from the language database.
struct TComponentData {
    QString Caption;
    QString Hint;
};

// Component texts by component path ("fmAnwendung\itmBeenden").
class TComponentIndex : public TVarAVLTree {
public:
    void Add(const QString& key, TComponentData* data) { TVarAVLTree::Add(key, data); }
    TComponentData* GetComponent(const QString& key) const
    {
        const TVarAVLNode* node = GetAVLNode(key);
        return node ? static_cast<TComponentData*>(node->Data()) : nullptr;
    }
};
