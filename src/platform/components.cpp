#include "platform/components.h"

#include <QMetaProperty>
#include <QObject>
#include <QVariant>

namespace Yeno {
namespace {
constexpr char kOwnerProperty[] = "yenoOwner";
constexpr char kHintProperty[] = "yenoHint";

void collectOwned(const QObject* parent, QList<QObject*>& out)
{
    for (QObject* child : parent->children()) {
        const QString name = child->objectName();
        // Unnamed objects and Qt's own helpers are not components.
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
            out.append(child);
        if (!IsOwner(child))
            collectOwned(child, out);
    }
}
} // namespace

void MarkAsOwner(QObject* object)
{
    object->setProperty(kOwnerProperty, true);
}

bool IsOwner(const QObject* object)
{
    return object && object->property(kOwnerProperty).toBool();
}

QObject* Owner(const QObject* object)
{
    for (QObject* p = object ? object->parent() : nullptr; p; p = p->parent())
        if (IsOwner(p))
            return p;
    return nullptr;
}

QList<QObject*> OwnedComponents(const QObject* owner)
{
    QList<QObject*> out;
    if (owner)
        collectOwned(owner, out);
    return out;
}

QString ShortHint(const QString& hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.left(bar);
}

QString LongHint(const QString& hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.mid(bar + 1);
}

void SetHint(QObject* component, const QString& hint)
{
    component->setProperty(kHintProperty, hint);
    // Widgets and actions declare both tips as properties; going through them keeps
    // this layer free of the widget classes.
    const QMetaObject* meta = component->metaObject();
    const int toolTip = meta->indexOfProperty("toolTip");
    const int statusTip = meta->indexOfProperty("statusTip");
    if (toolTip >= 0 && statusTip >= 0) {
        // A button or panel that shows only a picture or an abbreviation has no short hint
        // ("|Symptom-Katalog", "|Herz"): its long part is all the user can learn about it.
        QString tip = ShortHint(hint);
        if (tip.isEmpty() && (component->inherits("QAbstractButton") || component->inherits("QLabel") ||
                              component->inherits("QAction")))
            tip = LongHint(hint);
        meta->property(toolTip).write(component, tip);
        meta->property(statusTip).write(component, LongHint(hint));
    }
}

QString Hint(const QObject* component)
{
    return component ? component->property(kHintProperty).toString() : QString();
}

QStringList SplitLines(const QString& text)
{
    if (text.isEmpty())
        return {};
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    return t.split(QLatin1Char('\n'));
}

} // namespace Yeno
