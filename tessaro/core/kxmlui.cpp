#include "kxmlui.h"
#include "kxmlui_p.h"

#include "kconverter_p.h"
#include "kcreator_p.h"
#include "khelper.h"
#include "kresource_p.h"
#include "kwidget.h"
#include "kwindow.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMetaProperty>
#include <QtCore/QPointer>

#include <algorithm>
#include <cstring>
#include <vector>

Q_LOGGING_CATEGORY(lcXmlUI, "tessaro.xmlui")

namespace {

// The records of the last top-level load stay until the next one starts; a load nested in
// another (a widget whose xmlPath loads a further description) records into its own state.
KLoadState g_lastState;
KLoadState *g_current = nullptr;
int g_depth = 0;
// Descriptions being built right now, by resolved name: one that loads itself again, directly
// or through others, is refused instead of recursing without end.
QStringList g_activeDescriptions;
const int maxNesting = 32;
// Element levels of one description, and of all the descriptions nested in a load together:
// building, data tags and helpers recurse once per level.
const int maxElementDepth = 256;
int g_elementDepth = 0;

// Widgets built by one load, the descriptions it includes counted in.
int g_elementsBuilt = 0;
bool g_elementsWarned = false;

// Descriptions that include others many times over (five files that each name the next 64
// times are 64^4 loads) would multiply without bound; past the budget nothing more is built.
bool elementBudgetSpent()
{
    if (g_elementsBuilt < KXmlUIPrivate::MaxElements)
        return false;
    if (!g_elementsWarned) {
        g_elementsWarned = true;
        qCWarning(lcXmlUI,
            "a description builds more than %d widgets with the descriptions it includes; "
            "the rest are skipped",
            KXmlUIPrivate::MaxElements);
    }
    return true;
}

class ElementLevel {
public:
    ElementLevel() { ++g_elementDepth; }
    ~ElementLevel() { --g_elementDepth; }
    ElementLevel(const ElementLevel &) = delete;
    ElementLevel &operator=(const ElementLevel &) = delete;
};

// The number of element levels below `node`, counted without recursion; the count stops once
// it exceeds `limit`.
int nestingDepth(const XMLNode &node, int limit)
{
    std::vector<XMLNode> path;
    int deepest = 0;
    XMLNode current = node.firstChild();
    while (!current.isNull()) {
        path.push_back(current);
        deepest = std::max(deepest, int(path.size()));
        if (deepest > limit)
            break;
        XMLNode next = current.firstChild();
        while (next.isNull() && !path.empty()) {
            next = path.back().nextSibling();
            path.pop_back();
        }
        current = next;
    }
    return deepest;
}

class LoadScope {
public:
    LoadScope()
        : m_outer(g_current)
    {
        if (g_depth == 0) {
            g_lastState.clear();
            g_current = &g_lastState;
            g_elementsBuilt = 0;
            g_elementsWarned = false;
        } else {
            g_current = &m_own;
        }
        ++g_depth;
    }
    ~LoadScope()
    {
        --g_depth;
        g_current = m_outer;
    }
    LoadScope(const LoadScope &) = delete;
    LoadScope &operator=(const LoadScope &) = delete;

private:
    KLoadState *m_outer;
    KLoadState m_own;
};

class ActiveDescription {
public:
    explicit ActiveDescription(const QString &key)
        : m_key(key)
    {
        if (m_key.isEmpty()) {
            m_entered = g_depth < maxNesting;
        } else if (g_activeDescriptions.contains(m_key)) {
            qCWarning(lcXmlUI, "the description %s loads itself; the nested load is skipped",
                qPrintable(m_key));
        } else if (g_depth >= maxNesting) {
            qCWarning(lcXmlUI, "descriptions nest deeper than %d levels at %s; skipped", maxNesting,
                qPrintable(m_key));
        } else {
            g_activeDescriptions.append(m_key);
            m_entered = true;
        }
        if (m_key.isEmpty() && !m_entered)
            qCWarning(lcXmlUI, "descriptions nest deeper than %d levels; skipped", maxNesting);
    }
    ~ActiveDescription()
    {
        if (m_entered && !m_key.isEmpty())
            g_activeDescriptions.removeOne(m_key);
    }
    explicit operator bool() const { return m_entered; }
    ActiveDescription(const ActiveDescription &) = delete;
    ActiveDescription &operator=(const ActiveDescription &) = delete;

private:
    QString m_key;
    bool m_entered = false;
};

// The name a permitted description is opened under, or an empty string.
QString permittedFileName(const QString &name)
{
    if (name.isEmpty())
        return QString();
    if (name.startsWith(QLatin1Char(':')))
        return name; // the built-in bundle
    if (QDir::isAbsolutePath(name))
        return QDir::cleanPath(name); // named by the caller
    const int colon = name.indexOf(QLatin1Char(':'));
    if (colon > 0) {
        // A search-path name: only prefixes the program registered for its folders.
        if (!QDir::searchPaths(name.left(colon)).isEmpty())
            return name;
        qCWarning(lcXmlUI, "%s: the prefix is not a registered search path; not loaded",
            qPrintable(name));
        return QString();
    }
    // Relative names live under the program's folder, never the current one.
    const QString base = QDir::cleanPath(QCoreApplication::applicationDirPath());
    const QString path = QDir::cleanPath(base + QLatin1Char('/') + name);
    if (!path.startsWith(base + QLatin1Char('/'))) {
        qCWarning(lcXmlUI, "%s leads out of the program's folder; not loaded", qPrintable(name));
        return QString();
    }
    return path;
}

QString descriptionKey(const QString &fileName)
{
    if (fileName.startsWith(QLatin1Char(':')))
        return fileName;
    const QFileInfo info(fileName);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// Builds from a read description unless it is already being loaded (`key`, empty for one
// from memory) or loads nest too deep; Result {} when skipped.
template <class Result, class Build>
Result load(const XMLNode &document, const QString &key, Build build)
{
    ActiveDescription active(key);
    if (!active)
        return Result {};
    const int room = maxElementDepth - g_elementDepth;
    if (nestingDepth(document, room) > room) {
        qCWarning(lcXmlUI, "%s: elements nest deeper than %d levels; nothing is built",
            key.isEmpty() ? "a description" : qPrintable(key), maxElementDepth);
        return Result {};
    }
    LoadScope scope;
    const Result result = build(document);
    KXmlUIPrivate::runDeferred(KXmlUIPrivate::state());
    return result;
}

XMLNode sectionOf(const XMLNode &document, const char *name)
{
    return document.child(name);
}

} // namespace

void KLoadState::clear()
{
    namedObjects.clear();
    connections.clear();
    invocations.clear();
}

KLoadState &KXmlUIPrivate::state()
{
    return g_current ? *g_current : g_lastState;
}

// --- Reading

bool KXmlUIPrivate::readDescription(const QString &fileName, XMLNode *document, QString *key)
{
    const QString path = permittedFileName(fileName);
    if (path.isEmpty())
        return false;
    if (key)
        *key = descriptionKey(path);
    QByteArray bytes;
    if (!KResourcePrivate::readRegularFile(path, KResourcePrivate::MaxDescriptionSize, &bytes))
        return false;
    return XMLNode::parse(bytes, document);
}

// --- Building

KWindow *KXmlUIPrivate::buildWindow(const XMLNode &document, QWidget *parent)
{
    const XMLNode tree = sectionOf(document, "uitree");
    const XMLNode element = tree.firstChild();
    if (element.isNull())
        return nullptr;
    KWindow *window = createWindowByName(element.name(), parent);
    if (!window)
        return nullptr;
    applyAttributes(element, window);
    KWidget *root = window->rootWidget();
    if (root) {
        for (XMLNode child = element.firstChild(); !child.isNull(); child = child.nextSibling())
            buildElement(child, root);
    }
    window->construct();
    return window;
}

bool KXmlUIPrivate::buildWidgets(const XMLNode &document, KWidget *parent)
{
    const XMLNode tree = sectionOf(document, "uitree");
    if (tree.isNull())
        return false;
    for (XMLNode child = tree.firstChild(); !child.isNull(); child = child.nextSibling())
        buildElement(child, parent);
    return true;
}

bool KXmlUIPrivate::buildElement(const XMLNode &element, KWidget *parent)
{
    if (!parent || g_elementDepth >= maxElementDepth || elementBudgetSpent())
        return false;
    const ElementLevel level;
    const char *tag = element.name();
    if (std::strchr(tag, ':'))
        return false;
    KWidget *widget = createWidgetByName(tag, parent);
    if (!widget)
        return false;
    ++g_elementsBuilt;
    parent->addItem(widget);
    applyAttributes(element, widget);
    KWidget *holder = widget->layoutWidget();
    if (!holder)
        holder = widget;
    for (XMLNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        // Tags of the form prefix:data, prefix:event and prefix:invoke are handed to the
        // holder or recorded for later; other suffixes are ignored.
        if (const char *colon = std::strchr(child.name(), ':'))
            handleTag(colon + 1, child, holder);
        else
            buildElement(child, holder);
    }
    widget->construct();
    return true;
}

// --- Helpers

bool KXmlUIPrivate::runHelpers(const XMLNode &document, QObject *object)
{
    const XMLNode section = sectionOf(document, "uihelper");
    if (section.isNull())
        return false;
    for (XMLNode element = section.firstChild(); !element.isNull(); element = element.nextSibling())
        runHelper(element, object, object);
    return true;
}

bool KXmlUIPrivate::runHelper(const XMLNode &element, QObject *parent, QObject *root)
{
    KHelper *helper = createHelperByName(element.name(), parent);
    if (!helper)
        return false;
    applyAttributes(element, helper);
    helper->setRootObject(root);
    if (helper->execute()) {
        for (XMLNode child = element.firstChild(); !child.isNull(); child = child.nextSibling())
            runHelper(child, helper, helper->targetObject());
    }
    delete helper;
    return true;
}

// --- Properties

QObject *KXmlUIPrivate::objectAtPath(QObject *object, const QByteArray &prefix)
{
    QObject *current = object;
    for (const QByteArray &step : prefix.split('.')) {
        if (!current)
            break;
        current = current->property(step.constData()).value<QObject *>();
    }
    return current;
}

void KXmlUIPrivate::applyAttributes(const XMLNode &element, QObject *object)
{
    QHash<QByteArray, QObject *> reached;
    for (const XMLNode::Attribute &attribute : element.attributes()) {
        const char *name = attribute.name;
        if (!name || !*name)
            continue;
        const QString text = QString::fromUtf8(attribute.value);
        const char *dot = std::strrchr(name, '.');
        if (!dot) {
            setPropertyFromText(object, name, text);
            continue;
        }
        const QByteArray prefix(name, int(dot - name));
        QObject *target = nullptr;
        const auto it = reached.constFind(prefix);
        if (it != reached.constEnd()) {
            target = it.value();
        } else {
            target = objectAtPath(object, prefix);
            if (!target)
                continue;
            reached.insert(prefix, target);
        }
        setPropertyFromText(target, dot + 1, text);
    }
}

namespace {

// Enumerators by key name ("VBox", "AlignLeft|AlignTop") or by number.
QVariant enumValue(const QMetaProperty &property, const QString &text)
{
    const QMetaEnum enumerator = property.enumerator();
    const QByteArray keys = text.trimmed().toLatin1();
    bool ok = false;
    int value = enumerator.isFlag() ? enumerator.keysToValue(keys.constData(), &ok)
                                    : enumerator.keyToValue(keys.constData(), &ok);
    if (!ok) {
        // A number stands only for a value the enumeration has: one of its keys, or for
        // flags a combination of their bits.
        value = text.toInt(&ok, 0);
        if (ok && !enumerator.isFlag())
            ok = enumerator.valueToKey(value) != nullptr;
        if (ok && enumerator.isFlag()) {
            int known = 0;
            for (int i = 0; i < enumerator.keyCount(); ++i)
                known |= enumerator.value(i);
            ok = (value & ~known) == 0;
        }
    }
    if (!ok)
        return QVariant();
    QVariant v(value);
    if (!v.convert(property.metaType()))
        return QVariant();
    return v;
}

bool writeDeclared(QObject *object, const QMetaProperty &property, const QVariant &value)
{
    // Qt would reset the property for an invalid value; the property keeps its value instead.
    if (!value.isValid() || !property.isWritable())
        return false;
    return property.write(object, value);
}

// The object a plain or dotted property name is set on; *name is left at the property's
// own name. Null when the path does not lead to an object.
QObject *targetOf(QObject *object, const char **name)
{
    const char *dot = std::strrchr(*name, '.');
    if (!dot)
        return object;
    QObject *target = KXmlUIPrivate::objectAtPath(object, QByteArray(*name, int(dot - *name)));
    if (target)
        *name = dot + 1;
    return target;
}

// Qt searches an object's dynamic properties one by one on every set, so thousands of them
// from one description would take time growing with their square. Past a count no
// description needs, further names are refused (with one warning per object).
const int maxDynamicProperties = 1024;

bool mayAddDynamicProperty(QObject *object, const char *name)
{
    const QList<QByteArray> names = object->dynamicPropertyNames();
    if (names.size() < maxDynamicProperties || names.contains(name))
        return true;
    static QPointer<QObject> warned;
    if (warned != object) {
        warned = object;
        qCWarning(lcXmlUI, "%s: more than %d attributes that are no property; the rest are skipped",
            object->metaObject()->className(), maxDynamicProperties);
    }
    return false;
}

} // namespace

QVariant KXmlUIPrivate::setPropertyFromText(
    QObject *object, const char *name, const QString &text, bool *wasSet)
{
    if (wasSet)
        *wasSet = false;
    if (!object || !name || !*name)
        return QVariant();
    const QString objectName = object->objectName();
    const QMetaObject *meta = object->metaObject();
    const int index = meta->indexOfProperty(name);
    if (index >= 0) {
        const QMetaProperty property = meta->property(index);
        QVariant value;
        if (property.isEnumType() && !valueConverter(property.metaType().id()))
            value = enumValue(property, text);
        else
            value = convertAttributeValue(property.metaType().id(), text);
        if (!writeDeclared(object, property, value))
            return QVariant();
        if (wasSet)
            *wasSet = true;
        return value;
    }
    if (std::strcmp(name, "objectArgument") == 0) {
        state().namedObjects.insert(objectName, object);
        return QVariant();
    }
    if (!mayAddDynamicProperty(object, name))
        return QVariant();
    object->setProperty(name, text);
    if (wasSet)
        *wasSet = true;
    return text;
}

bool KXmlUI::setPropertyEx(QObject *object, const char *name, const QVariant &value)
{
    if (!object || !name || !*name)
        return false;
    QObject *target = targetOf(object, &name);
    if (!target)
        return false;
    const QMetaObject *meta = target->metaObject();
    const int index = meta->indexOfProperty(name);
    if (index >= 0)
        return writeDeclared(target, meta->property(index), value);
    target->setProperty(name, value);
    return value.isValid();
}

bool KXmlUI::setPropertyEx(QObject *object, const char *name, const char *value)
{
    if (!object || !name || !*name)
        return false;
    QObject *target = targetOf(object, &name);
    if (!target)
        return false;
    bool wasSet = false;
    KXmlUIPrivate::setPropertyFromText(target, name, QString::fromUtf8(value), &wasSet);
    return wasSet;
}

// --- Loads

KWindow *KXmlUI::windowFromFile(const char *fileName, QWidget *parent)
{
    return windowFromFile(QString::fromLocal8Bit(fileName), parent);
}

KWindow *KXmlUI::windowFromFile(const QString &fileName, QWidget *parent)
{
    XMLNode document;
    QString key;
    if (!KXmlUIPrivate::readDescription(fileName, &document, &key))
        return nullptr;
    return load<KWindow *>(document, key, [parent](const XMLNode &doc) {
        KWindow *window = KXmlUIPrivate::buildWindow(doc, parent);
        if (window)
            KXmlUIPrivate::runHelpers(doc, window);
        return window;
    });
}

KWindow *KXmlUI::windowFromMemory(const QByteArray &xml, QWidget *parent)
{
    XMLNode document;
    if (!XMLNode::parse(xml, &document))
        return nullptr;
    return load<KWindow *>(document, QString(), [parent](const XMLNode &doc) {
        KWindow *window = KXmlUIPrivate::buildWindow(doc, parent);
        if (window)
            KXmlUIPrivate::runHelpers(doc, window);
        return window;
    });
}

bool KXmlUI::widgetFromFile(const char *fileName, KWidget *parent)
{
    return widgetFromFile(QString::fromLocal8Bit(fileName), parent);
}

bool KXmlUI::widgetFromFile(const QString &fileName, KWidget *parent)
{
    // Inside a load whose budget is spent, the description is not even read.
    if (!parent || (g_depth > 0 && elementBudgetSpent()))
        return false;
    XMLNode document;
    QString key;
    if (!KXmlUIPrivate::readDescription(fileName, &document, &key))
        return false;
    return load<bool>(document, key, [parent](const XMLNode &doc) {
        const bool built = KXmlUIPrivate::buildWidgets(doc, parent);
        if (built)
            KXmlUIPrivate::runHelpers(doc, parent);
        return built;
    });
}

bool KXmlUI::widgetFromMemory(const QByteArray &xml, KWidget *parent)
{
    if (!parent)
        return false;
    XMLNode document;
    if (!XMLNode::parse(xml, &document))
        return false;
    return load<bool>(document, QString(), [parent](const XMLNode &doc) {
        const bool built = KXmlUIPrivate::buildWidgets(doc, parent);
        if (built)
            KXmlUIPrivate::runHelpers(doc, parent);
        return built;
    });
}
