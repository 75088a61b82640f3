#pragma once

#include "kxmlui.h"
#include "xmlnode.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointer>

// A signal of a named object to connect to a slot of the receiver once the tree is built.
struct KConnectionRecord {
    QPointer<QObject> receiver;
    QString senderName;
    QByteArray signal; // with Qt's signal code "2" in front
    QByteArray slot; // with Qt's slot code "1" in front
    int type = Qt::AutoConnection;
};

// A method of the target to call with arguments once the connections are made.
struct KInvocationRecord {
    QPointer<QObject> target;
    QByteArray function;
    QByteArray arguments;
    int type = Qt::AutoConnection;
};

// What one load records while it builds. Objects are held by guarded pointers: one that is
// destroyed before the deferred work runs is skipped.
struct KLoadState {
    QHash<QString, QPointer<QObject>> namedObjects;
    QList<KConnectionRecord> connections;
    QList<KInvocationRecord> invocations;

    void clear();
};

class TESSARO_AUTOTEST_EXPORT KXmlUIPrivate {
public:
    // The most widgets one load builds, the descriptions it includes counted in.
    static constexpr int MaxElements = 10000;

    // The records of the load in progress; outside a load, those of the last top-level load.
    static KLoadState &state();

    // Sets a property from attribute text on one object (no path). Returns the value that
    // was set: invalid when nothing was set or the value is not kept (the "objectArgument"
    // registration). *wasSet tells whether a value was written.
    static QVariant setPropertyFromText(
        QObject *object, const char *name, const QString &text, bool *wasSet = nullptr);
    // Follows the QObject* properties named by a dotted prefix ("titlebar" or "a.b").
    static QObject *objectAtPath(QObject *object, const QByteArray &prefix);
    // Applies an element's attributes, in document order, to the object it built.
    static void applyAttributes(const XMLNode &element, QObject *object);

    // Reads a description from one of the permitted places; false when the name is not
    // permitted, cannot be read or does not parse.
    static bool readDescription(const QString &fileName, XMLNode *document, QString *key);

    // A child tag of a widget element, by the text after its first ":" ("data", "event",
    // "invoke"; anything else is ignored).
    static void handleTag(const char *suffix, const XMLNode &tag, KWidget *holder);
    // Makes the recorded connections, then performs the recorded invocations; objects that
    // are gone are skipped.
    static void runDeferred(const KLoadState &records);

    // Runs the helpers of the "uihelper" section with the object as their parent and root.
    static bool runHelpers(const XMLNode &document, QObject *object);
    static bool runHelper(const XMLNode &element, QObject *parent, QObject *root);

    static KWindow *buildWindow(const XMLNode &document, QWidget *parent);
    static bool buildWidgets(const XMLNode &document, KWidget *parent);
    static bool buildElement(const XMLNode &element, KWidget *parent);
};
