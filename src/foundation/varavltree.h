#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

// The balanced search tree behind every lookup of the program: an AVL tree with
// three balance states, keyed by a 32-bit integer or a text, carrying one untyped
// data pointer per key. Entries leave the tree through DoDeletion, which hands
// their data to OnDeletion; that is how every owner frees what it stored.

enum class TWaage { wLeft, wCenter, wRight };

// A key is empty, a 32-bit integer or a text. Texts compare by UTF-16 code unit
// (case-sensitive, no locale). One tree holds keys of one kind only.
class TVarKey {
public:
    enum class Kind : quint8 { Empty, Integer, Text };

    TVarKey() = default;
    TVarKey(qint32 value) : FInt(value), FKind(Kind::Integer) {}
    TVarKey(const QString& value) : FText(value), FKind(Kind::Text) {}
    TVarKey(const char16_t* value) : FText(QString::fromUtf16(value)), FKind(Kind::Text) {}
    TVarKey(QLatin1StringView value) : FText(value), FKind(Kind::Text) {}

    Kind kind() const { return FKind; }
    bool isEmpty() const { return FKind == Kind::Empty; }
    bool isInteger() const { return FKind == Kind::Integer; }
    bool isText() const { return FKind == Kind::Text; }
    qint32 toInt() const { return FInt; }
    const QString& toText() const { return FText; }

    // <0, 0, >0. Comparing keys of different kinds is a programming error; it
    // orders by kind so that it at least stays a strict weak order.
    int compare(const TVarKey& other) const
    {
        if (FKind == other.FKind) {
            if (FKind == Kind::Integer)
                return (FInt > other.FInt) - (FInt < other.FInt);
            if (FKind == Kind::Text)
                return QtPrivate::compareStrings(QStringView(FText), QStringView(other.FText),
                                                 Qt::CaseSensitive);
        }
        return compareSlow(other);
    }

    friend bool operator==(const TVarKey& a, const TVarKey& b) { return a.compare(b) == 0; }

private:
    int compareSlow(const TVarKey& other) const;

    // Text first keeps the key at 32 bytes.
    QString FText;
    qint32 FInt = 0;
    Kind FKind = Kind::Empty;
};

class TVarAVLTree;

class TVarAVLNode {
public:
    const TVarKey& Key() const { return FKey; }
    void* Data() const { return FData; }
    TVarAVLNode* LeftNode() const { return FLeftNode; }
    TVarAVLNode* RightNode() const { return FRightNode; }
    TWaage Waage() const { return FWaage; }

private:
    friend class TVarAVLTree;
    TVarAVLNode(const TVarKey& key, void* data) : FKey(key), FData(data) {}

    TVarKey FKey;
    void* FData = nullptr;
    TVarAVLNode* FLeftNode = nullptr;
    TVarAVLNode* FRightNode = nullptr;
    TWaage FWaage = TWaage::wCenter;
};

using TDeleteNodeEvent = std::function<void(void* data)>;
using TIterateCallback = std::function<void(void* userData, TVarAVLNode* node)>;

class TVarAVLTree {
public:
    TVarAVLTree() = default;
    // Frees the nodes only; data is released by Clear, which every owner calls first.
    virtual ~TVarAVLTree();
    TVarAVLTree(const TVarAVLTree&) = delete;
    TVarAVLTree& operator=(const TVarAVLTree&) = delete;

    TVarAVLNode* Root() const { return FRoot; }
    TDeleteNodeEvent OnDeletion;

    // Inserts the pair unless the key is present; then nothing changes and the
    // caller keeps ownership of data. Not virtual: the typed indexes derived from the
    // tree wrap it with an Add of their own key and data types, none overrides it.
    void Add(const TVarKey& key, void* data);
    // Removes the entry and hands its data to DoDeletion; an absent key does nothing.
    void Delete(const TVarKey& key);
    // DoDeletion for every entry in post-order, then the tree is empty.
    void Clear();
    TVarAVLNode* GetAVLNode(const TVarKey& key) const;
    // Post-order walk; the callback must not add or delete entries.
    void Iterate(const TIterateCallback& callback, void* userData) const;

    int Count() const { return FCount; }

protected:
    virtual void DoDeletion(void* data);

private:
    bool insert(TVarAVLNode*& p, const TVarKey& key, void* data);
    bool remove(TVarAVLNode*& p, const TVarKey& key, TVarAVLNode*& detached);
    bool removeRightmost(TVarAVLNode*& p, TVarAVLNode* q, TVarAVLNode*& detached);
    static bool leftShrank(TVarAVLNode*& p);
    static bool rightShrank(TVarAVLNode*& p);
    void clearNode(TVarAVLNode* node);
    static void freeNodes(TVarAVLNode* node);
    static void iterateNode(TVarAVLNode* node, const TIterateCallback& callback, void* userData);

    TVarAVLNode* FRoot = nullptr;
    int FCount = 0;
};
