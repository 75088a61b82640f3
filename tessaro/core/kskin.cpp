// Named skins: sets of property values for a class, defined in the "uiskin" section of a
// description and applied to an object through its skinName property.
#include "kxmlui.h"
#include "kxmlui_p.h"

#include "kcreator_p.h"
#include "ktheme_p.h"

#include <QtCore/QHash>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMap>

#include <cstring>

Q_DECLARE_LOGGING_CATEGORY(lcXmlUI)

namespace {

struct SkinEntry {
    const QMetaObject *metaObject = nullptr;
    // Values as set by the first application; until then, the attribute texts. Both are
    // ordered by name, which is the order in which an application sets them.
    QMap<QByteArray, QVariant> converted;
    QMap<QByteArray, QByteArray> texts;
};

using SkinTable = QHash<QString, SkinEntry>;
Q_GLOBAL_STATIC(SkinTable, skinTable)

// Skins being applied right now: a skin whose values lead back to itself (its own skinName,
// or a description that applies it) stops instead of recursing without end.
QStringList g_applying;
// A chain of distinct skins, each naming the next, ends here.
const int maxSkinChain = 32;

bool inherits(const QMetaObject *meta, const QMetaObject *base)
{
    for (; meta; meta = meta->superClass()) {
        if (meta == base)
            return true;
    }
    return false;
}

// The object a plain or dotted name is set on, and the property name there.
QObject *targetOf(QObject *object, const QByteArray &name, QHash<QByteArray, QObject *> &reached,
    QByteArray *property)
{
    const int dot = name.lastIndexOf('.');
    if (dot < 0) {
        *property = name;
        return object;
    }
    const QByteArray prefix = name.left(dot);
    *property = name.mid(dot + 1);
    const auto it = reached.constFind(prefix);
    if (it != reached.constEnd())
        return it.value();
    QObject *target = KXmlUIPrivate::objectAtPath(object, prefix);
    if (target)
        reached.insert(prefix, target);
    return target;
}

void applySkin(QObject *object, const QString &skinName)
{
    if (!object || skinTable.isDestroyed())
        return;
    const auto found = skinTable()->constFind(skinName);
    if (found == skinTable()->constEnd() || !inherits(object->metaObject(), found->metaObject))
        return;
    if (g_applying.contains(skinName)) {
        qCWarning(lcXmlUI, "the skin %s applies itself again; skipped", qPrintable(skinName));
        return;
    }
    if (g_applying.size() >= maxSkinChain) {
        qCWarning(lcXmlUI, "skins apply one another deeper than %d levels at %s; skipped",
            maxSkinChain, qPrintable(skinName));
        return;
    }
    g_applying.append(skinName);
    // Copies: setting a property can run code that reads the table.
    const SkinEntry entry = found.value();
    QHash<QByteArray, QObject *> reached;
    QByteArray property;
    if (!entry.converted.isEmpty()) {
        for (auto it = entry.converted.cbegin(); it != entry.converted.cend(); ++it) {
            if (it.key().isEmpty())
                continue;
            if (QObject *target = targetOf(object, it.key(), reached, &property))
                KXmlUI::setPropertyEx(target, property.constData(), it.value());
        }
    } else {
        QMap<QByteArray, QVariant> converted;
        for (auto it = entry.texts.cbegin(); it != entry.texts.cend(); ++it) {
            if (it.key().isEmpty())
                continue;
            QObject *target = targetOf(object, it.key(), reached, &property);
            if (!target)
                continue;
            const QVariant value = KXmlUIPrivate::setPropertyFromText(
                target, property.constData(), QString::fromUtf8(it.value()));
            if (value.isValid())
                converted.insert(it.key(), value);
        }
        auto stored = skinTable()->find(skinName);
        if (stored != skinTable()->end() && stored->converted.isEmpty()
            && !stored->texts.isEmpty()) {
            stored->converted = converted;
            stored->texts.clear();
        }
    }
    g_applying.removeOne(skinName);
}

bool readSkins(const XMLNode &document)
{
    const XMLNode section = document.child("uiskin");
    if (section.isNull())
        return false;
    skinTable()->clear();
    for (XMLNode element = section.firstChild(); !element.isNull();
         element = element.nextSibling()) {
        SkinEntry entry;
        entry.metaObject = metaObjectByName(element.name());
        if (!entry.metaObject)
            continue;
        QString name;
        for (const XMLNode::Attribute &attribute : element.attributes()) {
            if (!*attribute.name)
                continue;
            if (std::strcmp(attribute.name, "name") == 0)
                name = QString::fromUtf8(attribute.value);
            else
                entry.texts.insert(attribute.name, attribute.value);
        }
        if (!name.isEmpty())
            skinTable()->insert(name, entry);
    }
    return true;
}

// The theme applies skins by name through this store.
[[maybe_unused]] const bool applierInstalled = [] {
    KThemePrivate::setSkinApplier(&applySkin);
    return true;
}();

} // namespace

bool KXmlUI::initSkin(const char *fileName)
{
    XMLNode document;
    if (!KXmlUIPrivate::readDescription(QString::fromLocal8Bit(fileName), &document, nullptr))
        return false;
    return readSkins(document);
}

bool KXmlUI::initSkin(const QByteArray &xml)
{
    XMLNode document;
    if (!XMLNode::parse(xml, &document))
        return false;
    return readSkins(document);
}
