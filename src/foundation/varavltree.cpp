/*
 * Keeps an AVL tree balanced while entries are added and removed. Insertion and removal recurse
 * from the root by reference to the parent's link, so a rotation can replace a subtree's top in
 * place, and each level returns whether its subtree changed height, which tells the level above
 * whether to adjust its balance. Removal first unlinks a node and only then gives its data to the
 * deletion hook.
 */
#include "foundation/varavltree.h"

#include <memory>

// The inline compare comes here for two empty keys or for keys of different kinds, which order as
// Empty, Integer, Text.
int TVarKey::compareSlow(const TVarKey& other) const
{
    if (FKind != other.FKind)
        return (FKind > other.FKind) - (FKind < other.FKind);
    switch (FKind) {
    case Kind::Empty:
        return 0;
    case Kind::Integer:
        // Subtracting the two comparisons gives -1, 0 or 1 (5 against 9: 0 - 1 = -1) and cannot
        // overflow as FInt - other.FInt could.
        return (FInt > other.FInt) - (FInt < other.FInt);
    case Kind::Text:
        // Ordinal: "B" before "a", "Abc" and "abc" are two keys.
        return QString::compare(FText, other.FText, Qt::CaseSensitive);
    }
    return 0;
}

// A derived class is already destroyed at this point, so its DoDeletion could not be reached from
// here.
TVarAVLTree::~TVarAVLTree()
{
    freeNodes(FRoot);
}

// The height result means nothing at the root. A duplicate key is not reported; the caller can
// only tell by an unchanged Count or by looking the key up.
void TVarAVLTree::Add(const TVarKey& key, void* data)
{
    insert(FRoot, key, data);
}

// True means that the subtree at p has grown by one level, so the caller must shift its own
// balance.
bool TVarAVLTree::insert(TVarAVLNode*& p, const TVarKey& key, void* data)
{
    if (!p) {
        p = new TVarAVLNode(key, data);
        ++FCount;
        return true;
    }
    const int c = key.compare(p->FKey);
    if (c == 0)
        return false;

    if (c < 0) {
        if (!insert(p->FLeftNode, key, data))
            return false;
        // The left side grew. A right-leaning node becomes even and keeps its height, an even one
        // now leans left and is higher, and a left-leaning one must be rotated.
        switch (p->FWaage) {
        case TWaage::wRight:
            p->FWaage = TWaage::wCenter;
            return false;
        case TWaage::wCenter:
            p->FWaage = TWaage::wLeft;
            return true;
        case TWaage::wLeft:
            break;
        }
        TVarAVLNode* l = p->FLeftNode;
        // Outer case, one rotation: adding 3, 2, 1 finds l = 2 leaning left under p = 3, and 2
        // becomes the top with children 1 and 3.
        if (l->FWaage == TWaage::wLeft) {
            p->FLeftNode = l->FRightNode;
            l->FRightNode = p;
            p->FWaage = TWaage::wCenter;
            p = l;
        } else {
            // Inner case, two rotations in one: adding 3, 1, 2 lifts r = 2 above l = 1 and p = 3.
            // The subtrees of r are shared out between l and p, so the side on which r was lower
            // decides which of them ends up leaning.
            TVarAVLNode* r = l->FRightNode;
            l->FRightNode = r->FLeftNode;
            r->FLeftNode = l;
            p->FLeftNode = r->FRightNode;
            r->FRightNode = p;
            p->FWaage = r->FWaage == TWaage::wLeft ? TWaage::wRight : TWaage::wCenter;
            l->FWaage = r->FWaage == TWaage::wRight ? TWaage::wLeft : TWaage::wCenter;
            p = r;
        }
        // The rotated subtree is as high as before the insertion, so nothing changes further up.
        p->FWaage = TWaage::wCenter;
        return false;
    }

    if (!insert(p->FRightNode, key, data))
        return false;
    switch (p->FWaage) {
    case TWaage::wLeft:
        p->FWaage = TWaage::wCenter;
        return false;
    case TWaage::wCenter:
        p->FWaage = TWaage::wRight;
        return true;
    case TWaage::wRight:
        break;
    }
    TVarAVLNode* r = p->FRightNode;
    // Mirror image of the left side: 1, 2, 3 takes the single rotation, 1, 3, 2 the double one.
    if (r->FWaage == TWaage::wRight) {
        p->FRightNode = r->FLeftNode;
        r->FLeftNode = p;
        p->FWaage = TWaage::wCenter;
        p = r;
    } else {
        TVarAVLNode* l = r->FLeftNode;
        r->FLeftNode = l->FRightNode;
        l->FRightNode = r;
        p->FRightNode = l->FLeftNode;
        l->FLeftNode = p;
        p->FWaage = l->FWaage == TWaage::wRight ? TWaage::wLeft : TWaage::wCenter;
        r->FWaage = l->FWaage == TWaage::wLeft ? TWaage::wRight : TWaage::wCenter;
        p = l;
    }
    p->FWaage = TWaage::wCenter;
    return false;
}

void TVarAVLTree::Delete(const TVarKey& key)
{
    TVarAVLNode* detached = nullptr;
    remove(FRoot, key, detached);
    if (!detached)
        return;
    // Count and node are settled before the hook runs: it sees a tree without the entry, and the
    // node is freed even if the hook throws.
    --FCount;
    std::unique_ptr<TVarAVLNode> node(detached);
    DoDeletion(node->FData);
}

// True means that the subtree at p has lost a level; the && chain stops rebalancing at the first
// level whose height stays. For an absent key detached remains null.
bool TVarAVLTree::remove(TVarAVLNode*& p, const TVarKey& key, TVarAVLNode*& detached)
{
    if (!p)
        return false;
    const int c = key.compare(p->FKey);
    if (c < 0)
        return remove(p->FLeftNode, key, detached) && leftShrank(p);
    if (c > 0)
        return remove(p->FRightNode, key, detached) && rightShrank(p);

    TVarAVLNode* q = p;
    // With at most one child, that child or null moves up into the parent's link.
    if (!q->FRightNode) {
        p = q->FLeftNode;
        detached = q;
        return true;
    }
    if (!q->FLeftNode) {
        p = q->FRightNode;
        detached = q;
        return true;
    }
    // Two children: the in-order predecessor moves into q, q stays in the tree.
    return removeRightmost(q->FLeftNode, q, detached) && leftShrank(p);
}

// Follows right links to the largest key below q, then rebalances on the way back.
bool TVarAVLTree::removeRightmost(TVarAVLNode*& p, TVarAVLNode* q, TVarAVLNode*& detached)
{
    if (p->FRightNode)
        return removeRightmost(p->FRightNode, q, detached) && rightShrank(p);

    TVarAVLNode* m = p;
    void* deletedData = q->FData;
    // Nodes are reused: deleting 2 from a tree of 1, 2, 3 with 2 on top writes key 1 into the top
    // node and frees the node that held 1. Node pointers kept across a Delete may therefore be
    // freed or carry another key.
    q->FKey = std::move(m->FKey);
    q->FData = m->FData;
    // The detached node carries the data of the key being deleted.
    m->FData = deletedData;
    p = m->FLeftNode;
    detached = m;
    return true;
}

// Called when the left subtree of p has lost a level; returns whether p's subtree became lower
// too.
bool TVarAVLTree::leftShrank(TVarAVLNode*& p)
{
    switch (p->FWaage) {
    case TWaage::wLeft:
        p->FWaage = TWaage::wCenter;
        return true;
    case TWaage::wCenter:
        p->FWaage = TWaage::wRight;
        return false;
    case TWaage::wRight:
        break;
    }
    TVarAVLNode* r = p->FRightNode;
    // With r even, the height stays: 2 over 1 and 4, with 3 and 5 below 4, loses 1 and becomes 4
    // over 2 and 5, with 3 right of 2. With r leaning right, a level is lost and the caller must
    // go on.
    if (r->FWaage != TWaage::wLeft) {
        p->FRightNode = r->FLeftNode;
        r->FLeftNode = p;
        const bool wasCenter = r->FWaage == TWaage::wCenter;
        p->FWaage = wasCenter ? TWaage::wRight : TWaage::wCenter;
        r->FWaage = wasCenter ? TWaage::wLeft : TWaage::wCenter;
        p = r;
        return !wasCenter;
    }
    // With r leaning left, its left child becomes the top: 2 over 1 and 4, with 3 below 4, loses 1
    // and becomes 3 over 2 and 4, one level lower.
    TVarAVLNode* l = r->FLeftNode;
    r->FLeftNode = l->FRightNode;
    l->FRightNode = r;
    p->FRightNode = l->FLeftNode;
    l->FLeftNode = p;
    p->FWaage = l->FWaage == TWaage::wRight ? TWaage::wLeft : TWaage::wCenter;
    r->FWaage = l->FWaage == TWaage::wLeft ? TWaage::wRight : TWaage::wCenter;
    l->FWaage = TWaage::wCenter;
    p = l;
    return true;
}

// The mirror of leftShrank, for a right subtree that has lost a level.
bool TVarAVLTree::rightShrank(TVarAVLNode*& p)
{
    switch (p->FWaage) {
    case TWaage::wRight:
        p->FWaage = TWaage::wCenter;
        return true;
    case TWaage::wCenter:
        p->FWaage = TWaage::wLeft;
        return false;
    case TWaage::wLeft:
        break;
    }
    TVarAVLNode* l = p->FLeftNode;
    if (l->FWaage != TWaage::wRight) {
        p->FLeftNode = l->FRightNode;
        l->FRightNode = p;
        const bool wasCenter = l->FWaage == TWaage::wCenter;
        p->FWaage = wasCenter ? TWaage::wLeft : TWaage::wCenter;
        l->FWaage = wasCenter ? TWaage::wRight : TWaage::wCenter;
        p = l;
        return !wasCenter;
    }
    TVarAVLNode* r = l->FRightNode;
    l->FRightNode = r->FLeftNode;
    r->FLeftNode = l;
    p->FLeftNode = r->FRightNode;
    r->FRightNode = p;
    p->FWaage = r->FWaage == TWaage::wLeft ? TWaage::wRight : TWaage::wCenter;
    l->FWaage = r->FWaage == TWaage::wRight ? TWaage::wLeft : TWaage::wCenter;
    r->FWaage = TWaage::wCenter;
    p = r;
    return true;
}

void TVarAVLTree::Clear()
{
    // Detach first, so that a hook that looks at the tree sees it empty.
    TVarAVLNode* root = FRoot;
    // An entry that a hook adds during Clear starts a new tree and survives it.
    FRoot = nullptr;
    FCount = 0;
    clearNode(root);
}

void TVarAVLTree::clearNode(TVarAVLNode* node)
{
    if (!node)
        return;
    clearNode(node->FLeftNode);
    clearNode(node->FRightNode);
    // Owned before the hook is called, so this node is freed even if the hook throws. Its children
    // are already gone.
    std::unique_ptr<TVarAVLNode> owned(node);
    DoDeletion(node->FData);
}

void TVarAVLTree::freeNodes(TVarAVLNode* node)
{
    if (!node)
        return;
    freeNodes(node->FLeftNode);
    freeNodes(node->FRightNode);
    delete node;
}

TVarAVLNode* TVarAVLTree::GetAVLNode(const TVarKey& key) const
{
    TVarAVLNode* node = FRoot;
    while (node) {
        const int c = key.compare(node->FKey);
        if (c == 0)
            return node;
        node = c < 0 ? node->FLeftNode : node->FRightNode;
    }
    return nullptr;
}

void TVarAVLTree::Iterate(const TIterateCallback& callback, void* userData) const
{
    // Calling an empty std::function would throw. Children come before their parent, so the order
    // is not sorted: 2 over 1 and 3 is visited as 1, 3, 2.
    if (callback)
        iterateNode(FRoot, callback, userData);
}

void TVarAVLTree::iterateNode(TVarAVLNode* node, const TIterateCallback& callback, void* userData)
{
    if (!node)
        return;
    iterateNode(node->FLeftNode, callback, userData);
    iterateNode(node->FRightNode, callback, userData);
    callback(userData, node);
}

void TVarAVLTree::DoDeletion(void* data)
{
    // Without a hook the pointer is simply dropped and the data is not freed.
    if (OnDeletion)
        OnDeletion(data);
}
